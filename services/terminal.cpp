#include "services/terminal.h"

#include <unistd.h>

#include <cerrno>

namespace kelpra {

namespace {

volatile sig_atomic_t gTerminatingSignal = 0;
volatile sig_atomic_t gResized = 0;

void noteTerminating(int signal) {
  gTerminatingSignal = signal;
}
void noteResize(int) {
  gResized = 1;
}

}  // namespace

RawMode::RawMode(int fd) : fd_(fd) {
  if (!::isatty(fd) || ::tcgetattr(fd, &saved_) != 0) return;
  termios raw = saved_;
  // Keys one by one, without echo; Enter arrives as 13 and not as 10; the interrupt,
  // suspend and quit keys arrive as bytes instead of signals; Ctrl-V is a plain key.
  raw.c_lflag &= ~(ICANON | ECHO | ECHONL | ISIG | IEXTEN);
  // No CR/NL translation, no flow control (Ctrl-S and Ctrl-Q are plain keys), all 8 bits.
  raw.c_iflag &= ~(ICRNL | INLCR | IGNCR | IXON | IXOFF | ISTRIP | BRKINT | PARMRK);
  // Line ends are written as 13, 10 by the console itself.
  raw.c_oflag &= ~OPOST;
  raw.c_cflag = (raw.c_cflag & ~(CSIZE | PARENB)) | CS8;
  // A read returns as soon as one byte is there.
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  // TCSANOW keeps the keys already typed ahead for the first prompt.
  while (::tcsetattr(fd, TCSANOW, &raw) != 0) {
    if (errno != EINTR) return;
  }
  active_ = true;
}

void RawMode::restore() {
  if (!active_) return;
  active_ = false;
  while (::tcsetattr(fd_, TCSANOW, &saved_) != 0 && errno == EINTR) {
  }
}

SignalFlags::SignalFlags() {
  for (std::size_t i = 0; i < sizeof kHandled / sizeof kHandled[0]; ++i) {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a waiting poll or read returns, so the main flow sees the flag.
    action.sa_flags = 0;
    switch (kHandled[i]) {
      case SIGWINCH:
        action.sa_handler = noteResize;
        break;
      case SIGTERM:
      case SIGHUP:
      case SIGQUIT:
        action.sa_handler = noteTerminating;
        break;
      default:
        action.sa_handler = SIG_IGN;
        break;
    }
    ::sigaction(kHandled[i], nullptr, &saved_[i]);
    // A terminating signal that the caller ignores (nohup) stays ignored.
    if (action.sa_handler == noteTerminating && saved_[i].sa_handler == SIG_IGN) continue;
    ::sigaction(kHandled[i], &action, nullptr);
  }
}

SignalFlags::~SignalFlags() {
  for (std::size_t i = 0; i < sizeof kHandled / sizeof kHandled[0]; ++i) {
    ::sigaction(kHandled[i], &saved_[i], nullptr);
  }
}

int SignalFlags::terminating() {
  return gTerminatingSignal;
}

bool SignalFlags::takeResize() {
  if (gResized == 0) return false;
  gResized = 0;
  return true;
}

}  // namespace kelpra
