// Measures the program's peak memory on a pseudo-terminal of a given size: a whole dialogue
// at 80 by 25 cells, at 1000 by 1000, and at 80 by 25 with the window grown to 1000 by 1000
// at the first prompt. The display model keeps the lines of text, not a copy of every cell,
// so the peak stays far below its goal of 32 MiB at 1000 by 1000.
//
// Usage: screen_memory PATH-TO-KELPRA

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "tests/support/program_image.h"

namespace {

constexpr long kGoalKilobytes = 32 * 1024;

struct Size {
  unsigned short columns;
  unsigned short rows;
};

// The program on a pseudo-terminal, its output read and dropped.
class Session {
 public:
  Session(const std::string& program, const std::string& directory, Size size) {
    winsize window{};
    window.ws_col = size.columns;
    window.ws_row = size.rows;
    child_ = ::forkpty(&master_, nullptr, nullptr, &window);
    if (child_ == 0) {
      ::setenv("TERM", "xterm", 1);
      ::setenv("LANG", "C.UTF-8", 1);
      if (::chdir(directory.c_str()) != 0) ::_exit(126);
      ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  ~Session() {
    if (child_ > 0 && !ended_) {
      ::kill(child_, SIGKILL);
      ::waitpid(child_, nullptr, 0);
    }
    if (master_ >= 0) ::close(master_);
  }

  bool started() const { return child_ > 0; }

  // Reads until the text has come, false after ten seconds without it.
  bool waitFor(std::string_view text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (seen_.find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      read(50);
    }
    seen_.clear();
    return true;
  }
  void type(std::string_view keys) {
    if (::write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
      std::perror("screen_memory: write");
    }
  }
  void resize(Size size) {
    winsize window{};
    window.ws_col = size.columns;
    window.ws_row = size.rows;
    ::ioctl(master_, TIOCSWINSZ, &window);
  }
  // Waits for the end and gives the peak memory in KiB, or -1 when the run did not end well.
  long peakKilobytes() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      read(20);
      int status = 0;
      rusage usage{};
      if (::wait4(child_, &status, WNOHANG, &usage) == child_) {
        ended_ = true;
        return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? usage.ru_maxrss : -1;
      }
    }
    return -1;
  }

 private:
  void read(int milliseconds) {
    pollfd output{master_, POLLIN, 0};
    if (::poll(&output, 1, milliseconds) <= 0) return;
    char buffer[65536];
    const ssize_t got = ::read(master_, buffer, sizeof buffer);
    // Only the end of what came is kept, enough to find a prompt in it.
    if (got > 0) seen_.append(buffer, static_cast<std::size_t>(got));
    if (seen_.size() > 4096) seen_.erase(0, seen_.size() - 4096);
  }

  int master_ = -1;
  pid_t child_ = -1;
  bool ended_ = false;
  std::string seen_;
};

// One dialogue at a size, the window grown at the first prompt when `grown` is given.
long measure(const std::string& program, const std::string& directory, Size size,
             const Size* grown) {
  Session session(program, directory, size);
  if (!session.started() || !session.waitFor("convert? ")) return -1;
  if (grown != nullptr) session.resize(*grown);
  session.type("GAME.VZ\r");
  if (!session.waitFor("file? ")) return -1;
  session.type("GAME.BAS\r");
  return session.peakKilobytes();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: screen_memory PATH-TO-KELPRA\n");
    return 2;
  }
  const std::string program = std::filesystem::absolute(argv[1]);
  char pattern[] = "/tmp/kelpra-screen-memory-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) return 1;
  const std::string directory = pattern;
  std::ofstream(directory + "/GAME.VZ", std::ios::binary) << kelpra::test::smallImage();

  const Size small{80, 25};
  const Size huge{1000, 1000};
  const struct {
    const char* what;
    Size size;
    const Size* grown;
  } runs[] = {
      {"80 x 25", small, nullptr},
      {"1000 x 1000", huge, nullptr},
      {"80 x 25, grown to 1000 x 1000", small, &huge},
  };
  int status = 0;
  for (const auto& run : runs) {
    const long peak = measure(program, directory, run.size, run.grown);
    if (peak < 0) {
      std::printf("screen %-32s the run failed\n", run.what);
      status = 1;
      continue;
    }
    const bool withinGoal = peak <= kGoalKilobytes;
    std::printf("screen %-32s peak memory %6ld KiB (goal at most %ld KiB)%s\n", run.what, peak,
                kGoalKilobytes, withinGoal ? "" : "  OVER THE GOAL");
    if (!withinGoal) status = 1;
  }
  std::filesystem::remove_all(directory);
  return status;
}
