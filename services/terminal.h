#pragma once

#include <signal.h>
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

// The run's own signal handling for as long as the object lives: the interrupt key and a
// closed pipe do nothing, a full file-size limit makes writes fail instead of killing, and
// the terminating signals and window changes only set flags that the main flow reads.
class SignalFlags {
 public:
  SignalFlags();
  SignalFlags(const SignalFlags&) = delete;
  SignalFlags& operator=(const SignalFlags&) = delete;
  ~SignalFlags();

  // The terminating signal that has come (SIGTERM, SIGHUP, SIGQUIT), or 0.
  static int terminating();
  // True once after the window's size changed.
  static bool takeResize();

 private:
  static constexpr int kHandled[] = {SIGINT,  SIGPIPE, SIGXFSZ, SIGTSTP,
                                     SIGTERM, SIGHUP,  SIGQUIT, SIGWINCH};
  struct sigaction saved_[sizeof kHandled / sizeof kHandled[0]];
};

}  // namespace kelpra
