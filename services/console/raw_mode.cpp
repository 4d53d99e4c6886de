#include "services/console/raw_mode.h"

#include <unistd.h>

#include "services/system_call.h"

namespace kelpra {

RawMode::RawMode(int fd) : fd_(fd) {
  if (::isatty(fd) != 1 || ::tcgetattr(fd, &saved_) != 0) return;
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
  active_ = retryInterrupted([&] { return ::tcsetattr(fd, TCSANOW, &raw); }).ok();
}

void RawMode::restore() {
  if (!active_) return;
  active_ = false;
  retryInterrupted([&] { return ::tcsetattr(fd_, TCSANOW, &saved_); });
}

}  // namespace kelpra
