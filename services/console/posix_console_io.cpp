/*
 * Reads keys one byte at a time from standard input and writes to two places: output goes to
 * standard output, display bytes go there too if it is a terminal and otherwise to /dev/tty. The
 * constructor chooses the display descriptor; a negative one means that there is no display, and
 * writeDisplay then drops its bytes. Display writes have to come before restore, which may close
 * that descriptor.
 */
#include "services/console/posix_console_io.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstring>

#include "services/console/terminal_sequences.h"
#include "services/system_call.h"

namespace kelpra {

// One write may take only part of the bytes, so the loop goes on with the rest: if 4 of 10 are
// taken, 6 remain. After a failure some bytes may already be out.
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
      raw_(STDIN_FILENO) {
  if (outputIsConsole_) {
    displayFd_ = STDOUT_FILENO;
  } else {
    displayFd_ = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    ownDisplayFd_ = displayFd_ >= 0;
  }
  if (displayFd_ >= 0) {
    std::setlocale(LC_CTYPE, "");
    utf8_ = std::strcmp(::nl_langinfo(CODESET), "UTF-8") == 0;
  }
}

void PosixConsoleIo::restore() {
  if (restored_) return;
  restored_ = true;
  if (displayUsed_) {
    std::string out;
    // Resetting the scroll region moves a terminal's cursor to the home position, so the cursor is
    // saved before it and put back after it.
    sequences::saveCursor(out);
    sequences::resetScrollRegion(out);
    sequences::restoreCursor(out);
    sequences::showCursor(out);
    writeAll(displayFd_, out);
  }
  raw_.restore();
  if (ownDisplayFd_) ::close(displayFd_);
}

void PosixConsoleIo::writeDisplay(std::string_view bytes) {
  if (displayFd_ < 0 || bytes.empty()) return;
  displayUsed_ = true;
  writeAll(displayFd_, bytes);
}

void PosixConsoleIo::writeOutput(std::string_view bytes) {
  writeAll(STDOUT_FILENO, bytes);
}

int PosixConsoleIo::readByte(int waitMilliseconds) {
  while (true) {
    SignalFlags::raiseIfTerminating();
    pollfd input{STDIN_FILENO, POLLIN, 0};
    // An interrupted wait goes round again, so that a terminating signal is seen at once.
    const int ready = ::poll(&input, 1, waitMilliseconds);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return kEndOfInput;
    }
    if (ready == 0) return kNoByte;
    unsigned char byte;
    const ssize_t got = ::read(STDIN_FILENO, &byte, 1);
    if (got == 1) return byte;
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    // The end of a file or pipe, or a terminal that hung up.
    return kEndOfInput;
  }
}

void PosixConsoleIo::discardTypedAhead() {
  if (inputIsConsole_) ::tcflush(STDIN_FILENO, TCIFLUSH);
}

void PosixConsoleIo::pause(int milliseconds) {
  timespec left{milliseconds / 1000, (milliseconds % 1000) * 1'000'000L};
  // nanosleep puts the time not yet slept back into `left`, so a pause of 1500 ms that is
  // interrupted after 1000 goes on for 500.
  while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    if (SignalFlags::terminating()) return;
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
