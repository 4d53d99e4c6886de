#pragma once

#include <signal.h>

#include <vector>

namespace kelpra {

// The run's own signal handling for as long as the object lives. A closed pipe and Ctrl-Z do
// nothing and a full file-size limit makes writes fail instead of killing. The terminating
// signals, the interrupt (SIGINT), window changes and continues after a stop only set flags
// that the main flow reads. Every other signal whose default action ends the process, a crash
// included, first rescues the terminal (see TerminalRescue); one that something else already
// handles is left to it. A signal that would end the process but was ignored when the run
// started (nohup) stays ignored.
class SignalFlags {
 public:
  // Without a terminal in use there is nothing for a fatal signal to put back, and those
  // signals keep their own handling.
  explicit SignalFlags(bool terminalInUse);
  SignalFlags(const SignalFlags&) = delete;
  SignalFlags& operator=(const SignalFlags&) = delete;
  ~SignalFlags();

  // Each true once after the window's size changed, after a continue, after SIGINT.
  static bool takeResize();
  static bool takeContinued();
  static bool takeInterrupt();
  // True while a terminating signal has come or one of the three flags above is set.
  static bool wakePending();
  // The signals that end a wait for input. A wait blocks them while it looks at the flags
  // and lets them in only while it waits, so that none comes unseen between the two.
  static sigset_t wakingSignals();

 private:
  struct Saved {
    int signal;
    struct sigaction action;
  };
  // The handling found for each signal that the run replaced, put back at the end.
  std::vector<Saved> saved_;
  // Whether fatal signals are handled on a stack of their own.
  bool rescueStack_;
};

}  // namespace kelpra
