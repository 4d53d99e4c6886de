#pragma once

#include <sys/types.h>
#include <termios.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace kelpra::test {

// Files in place of the terminal on either standard channel; empty for the terminal.
struct Redirection {
  std::string input;
  std::string output;
};

// How a program is started on the pseudo-terminal.
struct PtyOptions {
  int rows = 24;
  int columns = 80;
  Redirection redirection = {};
  // The program's TERM; unset when empty.
  std::string term = "xterm";
  // Keys typed before the program starts, taken in under the terminal's first settings.
  std::string typedAhead = {};
  // The program's limit of address space in KiB (as `ulimit -v`); none when 0.
  long addressSpaceKiB = 0;
  // The arguments after the program's name.
  std::vector<std::string> arguments = {};
};

// A program running on a pseudo-terminal, its screen read back through a terminal emulator.
// The terminal is the program's controlling terminal even where a channel is redirected.
class PtyScreen {
 public:
  PtyScreen(const std::string& program, const std::string& directory,
            const PtyOptions& options = {});
  PtyScreen(const PtyScreen&) = delete;
  PtyScreen& operator=(const PtyScreen&) = delete;
  ~PtyScreen();

  // Sends keys to the program.
  void type(std::string_view bytes);
  // Reads the program's output until the condition holds; false when time runs out.
  bool waitUntil(const std::function<bool()>& condition, int milliseconds = 10000);
  // Waits until the text stands somewhere on the screen.
  bool waitForText(std::string_view text, int milliseconds = 10000);
  // Reads whatever output comes within the time.
  void settle(int milliseconds = 150);
  // Reads all the output written to the terminal before now, whatever the machine's load;
  // false when it does not come through in time.
  bool drain();
  // Reads the output until the process (the program unless given) waits for a key: blocked
  // in the wait on its standard input without a time limit, as it is before each read of a
  // key, past any pause and any wait for the rest of a sequence. A key typed then is read as
  // typed, after whatever the program dropped before (the keys typed during the pause before
  // the key wait). False when that does not happen in time.
  bool waitForKeyRead(pid_t process = 0, int milliseconds = 10000);

  // A row, counted from 1, as UTF-8 without its trailing blanks; a character is followed by
  // those of width 0 that joined it.
  std::string row(int row) const;
  // The cursor's row and column, counted from 1, and whether it is shown.
  std::pair<int, int> cursor() const;
  bool cursorVisible() const { return cursorVisible_; }
  int bells() const { return bells_; }
  int rows() const { return rows_; }
  int columns() const { return columns_; }
  // Every byte that the program wrote to the terminal.
  const std::string& written() const { return written_; }

  // Waits for the program to end, reads all it wrote, and gives its exit status, or -1 on a
  // signal (see endSignal) or when it does not end in time.
  int waitForExit(int milliseconds = 10000);
  int endSignal() const { return endSignal_; }
  // The program's process id.
  pid_t pid() const { return child_; }
  void sendSignal(int signal);
  // Stops the program (SIGSTOP) and waits until it is stopped; continues it (SIGCONT) and
  // waits until it runs again, or has ended since. False when that does not happen in time.
  bool stop(int milliseconds = 10000);
  bool resume(int milliseconds = 10000);
  void resize(int rows, int columns);
  // Writes text on the terminal as another program would (a shell after the end).
  void print(std::string_view text);

  // The terminal's settings now, and as they were before the program started; and the
  // settings changed as another program would (a shell while the program is stopped).
  termios settings() const;
  const termios& settingsBefore() const { return before_; }
  void setSettings(const termios& settings);
  // The number of bytes typed and not yet read by anyone.
  int unread() const;

 private:
  void feed(int milliseconds);
  // Waits until waitpid with the option reports a state that `reached` accepts; an end met on
  // the way is kept, and counts as reaching the state when endCounts.
  bool waitForState(int option, bool (*reached)(int), bool endCounts, int milliseconds);
  static int onBell(void* user);
  static int onProperty(int property, void* value, void* user);

  int master_ = -1;
  int slave_ = -1;
  pid_t child_ = -1;
  bool ended_ = false;
  int endSignal_ = 0;
  // The status of the program's end, once a wait has seen it.
  std::optional<int> endStatus_;
  int rows_;
  int columns_;
  int bells_ = 0;
  bool cursorVisible_ = true;
  std::string title_;
  int drains_ = 0;
  std::string written_;
  termios before_{};
  VTerm* vterm_ = nullptr;
  VTermScreen* screen_ = nullptr;
};

// True when the program has written the text, however the rows wrapped or scrolled it.
bool hasWrittenText(const PtyScreen& screen, std::string_view text);
// Answers the key wait after a failure or a break: a key once the program has written the
// key wait's text and then waits for the key. The exit status, as waitForExit gives it.
int answerKeyWait(PtyScreen& screen);

// The screen's rows and cursor, for a failure message.
std::string describe(const PtyScreen& screen);
// The system call that a process is in, as /proc shows it: its number (-1 while it runs,
// -2 when it cannot be seen) and its arguments.
struct SystemCall {
  long number = -2;
  std::vector<unsigned long> arguments;
};
SystemCall systemCallOf(pid_t pid);
// True when the process waits in pselect for input without a time limit.
bool waitsForInput(pid_t pid);

// True when two sets of terminal settings are equal in every field that a program changes.
bool sameSettings(const termios& a, const termios& b);

}  // namespace kelpra::test
