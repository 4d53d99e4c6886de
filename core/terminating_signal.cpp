/*
 * A handler leaves the signal's number in one flag that nothing here clears, so later checks raise
 * again.
 */
#include "core/terminating_signal.h"

#include "core/run_failure.h"

namespace kelpra {

namespace {
volatile std::sig_atomic_t gReceived = 0;
}  // namespace

void noteTerminatingSignal(int signal) {
  gReceived = signal;
}

int terminatingSignal() {
  return gReceived;
}

void raiseIfTerminatingSignal() {
  if (const int signal = gReceived) throw RunSignal{signal};
}

}  // namespace kelpra
