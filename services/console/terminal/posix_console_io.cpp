/*
 * Joins the console to its descriptors and to the process's signals. readByte gives a byte or a
 * code for no byte, a wake-up or the end of input; a regular file is read directly, anything else
 * goes through waitAndRead. The first display write registers with TerminalRescue the bytes that
 * put the terminal back, and restore clears that registration before it writes them itself.
 * Display writes have to come before restore, which may close the descriptor.
 */
#include "services/console/terminal/posix_console_io.h"

#include <fcntl.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "services/console/screen/terminal_sequences.h"
#include "services/console/terminal/terminal_rescue.h"
#include "services/core/system_call.h"

namespace kelpra {

namespace {

// wcwidth follows the LC_CTYPE locale, which the constructor sets when there is a display, and
// returns -1 for a character that cannot be printed.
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

}  // namespace

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const auto put = retryInterrupted([&] { return ::write(fd, bytes.data(), bytes.size()); });
    if (!put.ok()) return false;
    bytes.remove_prefix(static_cast<std::size_t>(put.value));
  }
  return true;
}

PosixConsoleIo::PosixConsoleIo()
    : inputIsConsole_(::isatty(STDIN_FILENO) == 1),
      outputIsConsole_(::isatty(STDOUT_FILENO) == 1),
      signals_(inputIsConsole_ || outputIsConsole_),
      raw_(inputIsConsole_ ? STDIN_FILENO : -1),
      inputNeverWaits_(isRegularFile(STDIN_FILENO)) {
  if (outputIsConsole_) {
    displayFd_ = STDOUT_FILENO;
  } else if (inputIsConsole_) {
    // With output sent to a file or pipe, the display still reaches the terminal of the keyboard
    // this way. If the open fails, the descriptor is negative and writeDisplay drops its bytes.
    displayFd_ = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    ownDisplayFd_ = displayFd_ >= 0;
  }
  if (displayFd_ >= 0) {
    // The locale must be set first, or nl_langinfo would answer for the "C" locale in which a
    // program starts.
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
  if (displayUsed_) {
    TerminalRescue::rescueDisplay(-1, {});
    std::string_view bytes = teletype_ ? sequences::kLineEnd : sequences::kRestoreThenLineEnd;
    // The line end is cut off by its length, so both constants have to end with it. On a teletype
    // display nothing is left, and writeAll then writes nothing.
    if (!lineEnd) bytes.remove_suffix(sequences::kLineEnd.size());
    writeAll(displayFd_, bytes);
  }
  raw_.restore();
  if (ownDisplayFd_) ::close(displayFd_);
}

void PosixConsoleIo::writeDisplay(std::string_view bytes) {
  if (displayFd_ < 0 || bytes.empty()) return;
  if (!displayUsed_) {
    displayUsed_ = true;
    // Registered before the first bytes go out, so that the rescue is in place by the time the
    // display changes.
    TerminalRescue::rescueDisplay(displayFd_,
                                  teletype_ ? sequences::kLineEnd : sequences::kRestoreThenLineEnd);
  }
  writeAll(displayFd_, bytes);
}

void PosixConsoleIo::writeOutput(std::string_view bytes) {
  writeAll(STDOUT_FILENO, bytes);
}

int PosixConsoleIo::readByte(int waitMilliseconds) {
  if (inputNeverWaits_) {
    // A file is always ready: there is no wait for a signal to cut short.
    TerminatingSignal::raiseIfReceived();
    // Tested before the read, so that a wake-up does not cost a byte already taken from the file.
    if (SignalFlags::wakePending()) return kWoken;
    unsigned char byte;
    const auto got = retryInterrupted([&] { return ::read(STDIN_FILENO, &byte, 1); });
    return got.ok() && got.value == 1 ? byte : kEndOfInput;
  }
  // Blocked before waitAndRead tests wakePending: a signal handled between that test and the wait
  // would not end the wait, which has no limit when waitMilliseconds is negative.
  const sigset_t waking = SignalFlags::wakingSignals();
  sigset_t before;
  ::sigprocmask(SIG_BLOCK, &waking, &before);
  const int result = waitAndRead(waitMilliseconds, before);
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
  // Comes after the old mask is back, so that the signals do not stay blocked if this call does
  // not return.
  TerminatingSignal::raiseIfReceived();
  return result;
}

int PosixConsoleIo::waitAndRead(int waitMilliseconds, const sigset_t& waitingMask) {
  while (true) {
    if (SignalFlags::wakePending()) return kWoken;
    // Built anew on each round, because pselect overwrites the set.
    fd_set input;
    FD_ZERO(&input);
    FD_SET(STDIN_FILENO, &input);
    timespec wait{waitMilliseconds / 1000, (waitMilliseconds % 1000) * 1'000'000L};
    // The signals come in only here; one that came before is still pending and ends it.
    const int ready = ::pselect(STDIN_FILENO + 1, &input, nullptr, nullptr,
                                waitMilliseconds < 0 ? nullptr : &wait, &waitingMask);
    if (ready < 0) {
      // The next round tests wakePending first; an interruption that did not set it leads to
      // another wait.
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
  // The unslept time comes back in `left`, so other signals do not shorten the pause; a
  // terminating one ends it early.
  while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    if (TerminatingSignal::received()) return;
  }
}

std::optional<DisplaySize> PosixConsoleIo::displaySize() {
  winsize size{};
  // A terminal may report 0 columns or rows when its size is not known, so that counts as no size.
  if (displayFd_ < 0 || ::ioctl(displayFd_, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 ||
      size.ws_row == 0) {
    return std::nullopt;
  }
  return DisplaySize{size.ws_col, size.ws_row};
}

}  // namespace kelpra
