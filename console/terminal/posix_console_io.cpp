#include "console/terminal/posix_console_io.h"

#include <fcntl.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "console/screen/terminal_sequences.h"
#include "console/terminal/sigttou_blocked.h"
#include "console/terminal/terminal_rescue.h"
#include "core/system_call.h"

namespace kelpra {

namespace {

int localeWidth(char32_t codePoint) {
  return ::wcwidth(static_cast<wchar_t>(codePoint));
}

bool isRegularFile(int fd) {
  struct stat st;
  return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

// A terminal that cannot move its cursor, as in an editor's shell buffer.
bool teletypeTerminal() {
  const char* term = std::getenv("TERM");
  return term == nullptr || *term == '\0' || std::strcmp(term, "dumb") == 0;
}

// Writes all the bytes, going on after partial writes and interruptions; false when the
// descriptor refuses.
bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const auto put = retryInterrupted([&] { return ::write(fd, bytes.data(), bytes.size()); });
    if (!put.ok()) return false;
    bytes.remove_prefix(static_cast<std::size_t>(put.value));
  }
  return true;
}

}  // namespace

PosixConsoleIo::PosixConsoleIo()
    : inputIsConsole_(::isatty(STDIN_FILENO) == 1),
      outputIsConsole_(::isatty(STDOUT_FILENO) == 1),
      signals_(inputIsConsole_ || outputIsConsole_),
      raw_(inputIsConsole_ ? STDIN_FILENO : -1),
      inputNeverWaits_(isRegularFile(STDIN_FILENO)),
      inputCounts_(!inputIsConsole_ && !inputNeverWaits_) {
  if (outputIsConsole_) {
    displayFd_ = STDOUT_FILENO;
  } else if (inputIsConsole_) {
    displayFd_ = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    ownDisplayFd_ = displayFd_ >= 0;
  }
  if (displayFd_ >= 0) {
    std::setlocale(LC_CTYPE, "");
    utf8_ = std::strcmp(::nl_langinfo(CODESET), "UTF-8") == 0;
    teletype_ = teletypeTerminal();
  }
}

CharacterSet PosixConsoleIo::characterSet() const {
  return CharacterSet(utf8_, localeWidth);
}

void PosixConsoleIo::restore(bool lineEnd) {
  if (restored_) return;
  restored_ = true;
  const SigttouBlocked unstoppable;
  if (displayUsed_) {
    TerminalRescue::rescueDisplay(-1, {});
    putBackDisplay(lineEnd && inForeground());
  }
  raw_.restore();
  if (ownDisplayFd_) ::close(displayFd_);
}

void PosixConsoleIo::putBackDisplay(bool lineEnd) {
  std::string_view bytes = teletype_ ? sequences::kLineEnd : sequences::kRestoreThenLineEnd;
  if (!lineEnd) bytes.remove_suffix(sequences::kLineEnd.size());
  writeAll(displayFd_, bytes);
}

bool PosixConsoleIo::inForeground() const {
  const pid_t group = ::tcgetpgrp(displayFd_);
  return group < 0 || group == ::getpgrp();
}

void PosixConsoleIo::resumeTerminal() {
  raw_.reapply();
  raiseIfTerminatingSignal();
}

void PosixConsoleIo::suspend(bool wholeJob) {
  if (signals_.mayStop()) {
    const SigttouBlocked unstoppable;
    // The cursor stays where the console left it: the shell's words follow on the next line.
    if (displayUsed_) putBackDisplay(false);
    raw_.release();
  }
  signals_.stop(wholeJob);
}

void PosixConsoleIo::writeDisplay(std::string_view bytes) {
  if (displayFd_ < 0 || bytes.empty()) return;
  // A run that a signal ends while another job holds the terminal (continued in the
  // background only to be killed) leaves the screen to that job.
  if (terminatingSignal() && !inForeground()) return;
  if (!displayUsed_) {
    displayUsed_ = true;
    TerminalRescue::rescueDisplay(displayFd_,
                                  teletype_ ? sequences::kLineEnd : sequences::kRestoreThenLineEnd);
  }
  writeAll(displayFd_, bytes);
}

void PosixConsoleIo::writeOutput(std::string_view bytes) {
  writeAll(STDOUT_FILENO, bytes);
}

int PosixConsoleIo::readByte(int waitMilliseconds) {
  if (byteIsThere()) {
    // No wait for a signal to cut short: the flags are read once, before the read.
    raiseIfTerminatingSignal();
    if (SignalFlags::wakePending()) return kWoken;
    const int byte = readThere();
    if (byte != kNoByte) return byte;
  }
  const sigset_t waking = SignalFlags::wakingSignals();
  sigset_t before;
  ::sigprocmask(SIG_BLOCK, &waking, &before);
  const int result = waitAndRead(waitMilliseconds, before);
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
  raiseIfTerminatingSignal();
  return result;
}

bool PosixConsoleIo::byteIsThere() {
  if (inputNeverWaits_ || bytesThere_ > 0) return true;
  if (!inputCounts_) return false;
  int count = 0;
  if (::ioctl(STDIN_FILENO, FIONREAD, &count) != 0) count = 0;
  bytesThere_ = count;
  return count > 0;
}

int PosixConsoleIo::readThere() {
  unsigned char byte;
  const auto got = retryInterrupted([&] { return ::read(STDIN_FILENO, &byte, 1); });
  if (bytesThere_ > 0) --bytesThere_;
  if (got.ok() && got.value == 1) return byte;
  // Another reader of the same pipe took the bytes, and it was opened not to wait: wait.
  if (!got.ok() && got.error == EAGAIN) {
    bytesThere_ = 0;
    return kNoByte;
  }
  return kEndOfInput;
}

std::int64_t PosixConsoleIo::clockMilliseconds() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

timespec PosixConsoleIo::timeLeft(std::int64_t deadline) {
  const std::int64_t left = std::max<std::int64_t>(0, deadline - clockMilliseconds());
  return {static_cast<time_t>(left / 1000), static_cast<long>(left % 1000) * 1'000'000L};
}

int PosixConsoleIo::waitAndRead(int waitMilliseconds, const sigset_t& waitingMask) {
  // A deadline, so that an interrupted wait goes on for what is left of it.
  const std::int64_t deadline = clockMilliseconds() + waitMilliseconds;
  while (true) {
    if (SignalFlags::wakePending()) return kWoken;
    fd_set input;
    FD_ZERO(&input);
    FD_SET(STDIN_FILENO, &input);
    timespec wait = timeLeft(deadline);
    // The signals come in only here; one that came before is still pending and ends it.
    const int ready = ::pselect(STDIN_FILENO + 1, &input, nullptr, nullptr,
                                waitMilliseconds < 0 ? nullptr : &wait, &waitingMask);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return kEndOfInput;
    }
    if (ready == 0) return kNoByte;
    unsigned char byte;
    const ssize_t got = ::read(STDIN_FILENO, &byte, 1);
    if (got == 1) return raw_.asKey(byte);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    // The end of a file or pipe, or a terminal that hung up.
    return kEndOfInput;
  }
}

void PosixConsoleIo::discardTypedAhead() {
  if (!inputIsConsole_) return;
  ::tcflush(STDIN_FILENO, TCIFLUSH);
  raw_.forgetTakenIn();
}

void PosixConsoleIo::pause(int milliseconds) {
  timespec left{milliseconds / 1000, (milliseconds % 1000) * 1'000'000L};
  while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    if (terminatingSignal()) return;
  }
}

std::optional<DisplaySize> PosixConsoleIo::displaySize() {
  winsize size{};
  if (displayFd_ < 0 || ::ioctl(displayFd_, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 ||
      size.ws_row == 0) {
    return std::nullopt;
  }
  return DisplaySize{size.ws_col, size.ws_row};
}

}  // namespace kelpra
