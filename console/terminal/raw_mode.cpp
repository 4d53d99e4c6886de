#include "console/terminal/raw_mode.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "console/terminal/sigttou_blocked.h"
#include "console/terminal/terminal_rescue.h"
#include "core/system_call.h"
#include "core/terminating_signal.h"

namespace kelpra {

namespace {

termios rawFrom(termios settings) {
  // Keys one by one, without echo; Enter arrives as 13 and not as 10; the interrupt,
  // suspend and quit keys arrive as bytes instead of signals; Ctrl-V is a plain key.
  settings.c_lflag &= ~(ICANON | ECHO | ECHONL | ISIG | IEXTEN);
  // No CR/NL translation, no flow control (Ctrl-S and Ctrl-Q are plain keys), all 8 bits.
  settings.c_iflag &= ~(ICRNL | INLCR | IGNCR | IXON | IXOFF | ISTRIP | BRKINT | PARMRK);
  // Line ends are written as 13, 10 by the console itself.
  settings.c_oflag &= ~OPOST;
  settings.c_cflag = (settings.c_cflag & ~(CSIZE | PARENB)) | CS8;
  // A read returns as soon as one byte is there.
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  return settings;
}

// Equal in every field that a program changes.
bool sameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

}  // namespace

RawMode::RawMode(int fd) : fd_(fd) {
  if (fd < 0 || ::isatty(fd) != 1 || ::tcgetattr(fd, &saved_) != 0) return;
  started_ = true;
  // Registered before anything changes, so that a fatal signal finds it at any moment.
  TerminalRescue::rescueSettings(fd_, saved_);
  apply();
}

void RawMode::apply() {
  termios before{};
  if (terminatingSignal() || ::tcgetattr(fd_, &before) != 0) return;
  const termios raw = rawFrom(saved_);
  // TCSANOW keeps the keys already typed ahead. From the background the call stops the
  // process until the shell continues it, and then fails with EINTR: it is made again,
  // unless the continue came only to end the run.
  while (::tcsetattr(fd_, TCSANOW, &raw) != 0) {
    if (errno != EINTR || terminatingSignal()) return;
  }
  inForce_ = true;
  if (::tcgetattr(fd_, &raw_) != 0) raw_ = raw;
  // Counted after the change: until then a line being typed is not counted.
  int waiting = 0;
  if (::ioctl(fd_, FIONREAD, &waiting) != 0) waiting = 0;
  takenIn_ = waiting;
  crWasNl_ = (before.c_iflag & ICRNL) != 0 && (before.c_iflag & IGNCR) == 0;
}

void RawMode::reapply() {
  if (started_) apply();
}

unsigned char RawMode::asKey(unsigned char byte) {
  if (takenIn_ == 0) return byte;
  --takenIn_;
  return crWasNl_ && byte == '\n' ? '\r' : byte;
}

void RawMode::putBack() {
  if (!inForce_) return;
  inForce_ = false;
  const SigttouBlocked unstoppable;
  termios now{};
  if (::tcgetattr(fd_, &now) != 0 || !sameSettings(now, raw_)) return;
  retryInterrupted([&] { return ::tcsetattr(fd_, TCSANOW, &saved_); });
}

void RawMode::release() {
  putBack();
}

void RawMode::restore() {
  if (!started_) return;
  started_ = false;
  TerminalRescue::rescueSettings(-1, saved_);
  putBack();
}

}  // namespace kelpra
