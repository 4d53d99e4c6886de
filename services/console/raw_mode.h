#pragma once

#include <termios.h>

namespace kelpra {

// Raw mode on the keyboard's terminal for as long as the object lives: restored exactly as
// it was found, once, when restore() is called or the object goes away.
class RawMode {
 public:
  // Does nothing when the descriptor is no terminal.
  explicit RawMode(int fd);
  RawMode(const RawMode&) = delete;
  RawMode& operator=(const RawMode&) = delete;
  ~RawMode() { restore(); }

  void restore();
  bool active() const { return active_; }

 private:
  int fd_;
  termios saved_{};
  bool active_ = false;
};

}  // namespace kelpra
