#include "core/terminating_signal.h"

#include "core/run_failure.h"

namespace kelpra {

namespace {
volatile std::sig_atomic_t gReceived = 0;
}  // namespace

void TerminatingSignal::note(int signal) {
  gReceived = signal;
}

int TerminatingSignal::received() {
  return gReceived;
}

void TerminatingSignal::raiseIfReceived() {
  if (const int signal = gReceived) throw RunSignal{signal};
}

}  // namespace kelpra
