#pragma once

#include <signal.h>

namespace kelpra {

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
  // Raises RunSignal once a terminating signal has come.
  static void raiseIfTerminating();
  // True once after the window's size changed.
  static bool takeResize();

 private:
  static constexpr int kHandled[] = {SIGINT,  SIGPIPE, SIGXFSZ, SIGTSTP,
                                     SIGTERM, SIGHUP,  SIGQUIT, SIGWINCH};
  static constexpr int kCount = sizeof kHandled / sizeof kHandled[0];

  struct sigaction saved_[kCount];
  // Whether the signal's old handling was read and the run's own put in its place.
  bool replaced_[kCount] = {};
};

}  // namespace kelpra
