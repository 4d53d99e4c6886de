#pragma once

#include <sys/types.h>
#include <termios.h>

#include <functional>
#include <map>
#include <string>
#include <string_view>

struct VTerm;
struct VTermScreen;

namespace kelpra::test {

// Files in place of the terminal on either standard channel; empty for the terminal.
struct Redirection {
  std::string input;
  std::string output;
};

// A program running on a pseudo-terminal, its screen read back through a terminal emulator.
// The terminal is the program's controlling terminal even where a channel is redirected.
class PtyScreen {
 public:
  PtyScreen(const std::string& program, const std::string& directory, int rows = 24,
            int columns = 80, const Redirection& redirection = {});
  PtyScreen(const PtyScreen&) = delete;
  PtyScreen& operator=(const PtyScreen&) = delete;
  ~PtyScreen();

  // Sends keys to the program.
  void type(std::string_view bytes);
  // Reads the program's output until the condition holds; false when time runs out.
  bool waitUntil(const std::function<bool()>& condition, int milliseconds = 5000);
  // Waits until the text stands somewhere on the screen.
  bool waitForText(std::string_view text, int milliseconds = 5000);
  // Reads whatever output comes within the time.
  void settle(int milliseconds = 150);

  // A row, counted from 1, as UTF-8 without its trailing blanks.
  std::string row(int row) const;
  // The cursor's row and column, counted from 1.
  std::pair<int, int> cursor() const;
  int bells() const { return bells_; }
  int rows() const { return rows_; }

  // Waits for the program to end and gives its exit status, or -1 on a signal (see
  // endSignal) or when it does not end in time.
  int waitForExit(int milliseconds = 5000);
  int endSignal() const { return endSignal_; }
  void sendSignal(int signal);
  void resize(int rows, int columns);

  // The terminal's settings now, and as they were before the program started.
  termios settings() const;
  const termios& settingsBefore() const { return before_; }

 private:
  void feed(int milliseconds);
  static int onBell(void* user);

  int master_ = -1;
  int slave_ = -1;
  pid_t child_ = -1;
  bool ended_ = false;
  int endSignal_ = 0;
  int rows_;
  int columns_;
  int bells_ = 0;
  termios before_{};
  VTerm* vterm_ = nullptr;
  VTermScreen* screen_ = nullptr;
};

// True when two sets of terminal settings are equal in every field that a program changes.
bool sameSettings(const termios& a, const termios& b);

}  // namespace kelpra::test
