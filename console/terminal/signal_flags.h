#pragma once

#include <signal.h>

#include "core/replaced_signals.h"

namespace kelpra {

// The run's own signal handling for as long as the object lives. A closed pipe does nothing
// and a full file-size limit makes writes fail instead of killing. The terminating signals
// and the interrupt (SIGINT) only set flags that the main flow reads; so do, while a
// terminal is in use, window changes, continues after a stop and stops asked for from
// outside (SIGTSTP), which the console answers by putting the terminal back before it stops
// (see stop()). Every other signal whose default action ends the process, a crash included,
// first rescues the terminal (see TerminalRescue); one that something else already handles
// is left to it. A signal that was ignored when the run started (nohup) stays ignored.
// Without a terminal in use, stops and continues keep their default actions.
class SignalFlags {
 public:
  // Without a terminal in use there is nothing for a fatal signal to put back, nothing to
  // show again and nothing to restore before a stop: those signals keep their own handling.
  explicit SignalFlags(bool terminalInUse);
  SignalFlags(const SignalFlags&) = delete;
  SignalFlags& operator=(const SignalFlags&) = delete;
  ~SignalFlags();

  // Each true once after the window's size changed, after a continue, after SIGINT, after a
  // stop asked for from outside.
  static bool takeResize();
  static bool takeContinued();
  static bool takeInterrupt();
  static bool takeStopRequest();
  // True while a terminating signal has come or one of the flags above is set.
  static bool wakePending();
  // The signals that end a wait for input: those that set a flag. A wait blocks them while
  // it looks at the flags and lets them in only while it waits, so that none comes unseen
  // between the two.
  static sigset_t wakingSignals();

  // Stops the process as a shell job with SIGTSTP's own action, sent to the whole process
  // group (the job) or to this process alone, and returns when it is continued; the
  // continue is noted either way. A run that started with SIGTSTP ignored is not stopped.
  void stop(bool wholeJob);
  // False when stop() does not stop the process.
  bool mayStop() const { return stopHandled_; }

 private:
  // Replaces the signal's handling by the flag handler, whatever it was.
  void replace(int signal, ReplacedSignals::Handler handler);

  // The handling found for each signal that the run replaced, put back at the end.
  ReplacedSignals replaced_;
  // Whether fatal signals are handled on a stack of their own.
  bool rescueStack_;
  // Whether SIGTSTP sets the flag (and may stop the process).
  bool stopHandled_ = false;
};

}  // namespace kelpra
