#include "services/signal_flags.h"

#include "services/run_failure.h"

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

void (*handlerFor(int signal))(int) {
  switch (signal) {
    case SIGWINCH:
      return noteResize;
    case SIGTERM:
    case SIGHUP:
    case SIGQUIT:
      return noteTerminating;
    default:
      return SIG_IGN;
  }
}

}  // namespace

SignalFlags::SignalFlags() {
  for (int i = 0; i < kCount; ++i) {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a waiting poll or read returns, so the main flow sees the flag.
    action.sa_flags = 0;
    action.sa_handler = handlerFor(kHandled[i]);
    if (::sigaction(kHandled[i], nullptr, &saved_[i]) != 0) continue;
    // A terminating signal that the caller ignores (nohup) stays ignored.
    if (action.sa_handler == noteTerminating && saved_[i].sa_handler == SIG_IGN) continue;
    replaced_[i] = ::sigaction(kHandled[i], &action, nullptr) == 0;
  }
}

SignalFlags::~SignalFlags() {
  for (int i = 0; i < kCount; ++i) {
    // Putting back a handling that was read from the system cannot be refused.
    if (replaced_[i]) ::sigaction(kHandled[i], &saved_[i], nullptr);
  }
}

int SignalFlags::terminating() {
  return gTerminatingSignal;
}

void SignalFlags::raiseIfTerminating() {
  if (const int signal = gTerminatingSignal) throw RunSignal{signal};
}

bool SignalFlags::takeResize() {
  if (gResized == 0) return false;
  gResized = 0;
  return true;
}

}  // namespace kelpra
