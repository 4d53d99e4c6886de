#pragma once

#include "core/replaced_signals.h"

namespace kelpra {

// The signal handling of a run from the command line, for as long as the object lives; it
// involves no terminal. A closed pipe and a full file-size limit make writes fail instead of
// killing. The interrupt (SIGINT) and the terminating signals are only noted as the
// terminating signal, which the run acts on where it next looks (between two files, before a
// window of the walk, in a wait on a channel): the files are closed, then the process ends,
// by the signal or, after SIGINT, with the status of a break. A signal that was ignored when
// the run started (nohup, a job started in the background by a script) stays ignored.
class CommandLineSignals {
 public:
  CommandLineSignals();

  // True when a closed pipe was ignored when the run started: it stays so, and the run that
  // meets one ends without dying of it.
  bool closedPipeIgnored() const { return closedPipeIgnored_; }

 private:
  bool closedPipeIgnored_ = false;
  ReplacedSignals replaced_;
};

// Waits until the descriptor is ready for the events, or raises RunSignal once a terminating
// signal has come. The signals that the run notes are blocked while the flag is looked at and
// let in only during the wait, so that none comes unseen between the two.
void awaitReadyOrSignal(int descriptor, short events);

}  // namespace kelpra
