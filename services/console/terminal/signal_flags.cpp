#include "services/console/terminal/signal_flags.h"

#include "services/console/terminal/terminal_rescue.h"
#include "services/core/terminating_signal.h"

namespace kelpra {

namespace {

volatile sig_atomic_t gResized = 0;
volatile sig_atomic_t gContinued = 0;
volatile sig_atomic_t gInterrupted = 0;

void noteTerminating(int signal) {
  TerminatingSignal::note(signal);
}
void noteResize(int) {
  gResized = 1;
}
void noteContinue(int) {
  gContinued = 1;
}
void noteInterrupt(int) {
  gInterrupted = 1;
}

bool take(volatile sig_atomic_t& flag) {
  if (flag == 0) return false;
  flag = 0;
  return true;
}

}  // namespace

SignalFlags::SignalFlags(bool terminalInUse) : rescueStack_(terminalInUse) {
  if (rescueStack_) TerminalRescue::useOwnStack(true);

  // Which handlings the run takes over: a signal that ends the process is left alone when
  // it was ignored at the start, and a fatal one also when something else handles it.
  enum class Takes { Any, UnlessIgnored, OnlyDefault };
  const auto replace = [&](int signal, void (*handler)(int), Takes takes) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a waiting poll or read returns, so the main flow sees the flag.
    action.sa_flags = 0;
    struct sigaction old {};
    if (takes == Takes::OnlyDefault) {
      // The many fatal signals go in with one call each and come out again where something
      // else handled them: a crash in between is rescued either way.
      action.sa_flags = SA_ONSTACK;
      sigfillset(&action.sa_mask);
      if (::sigaction(signal, &action, &old) != 0) return;
      const bool custom = (old.sa_flags & SA_SIGINFO) != 0 || old.sa_handler != SIG_DFL;
      if (!custom || ::sigaction(signal, &old, nullptr) != 0) saved_.push_back({signal, old});
      return;
    }
    // Asked first, so that a signal meant to be ignored is never handled for a moment.
    if (::sigaction(signal, nullptr, &old) != 0) return;
    if (takes == Takes::UnlessIgnored && old.sa_handler == SIG_IGN) return;
    if (::sigaction(signal, &action, nullptr) == 0) saved_.push_back({signal, old});
  };
  replace(SIGPIPE, SIG_IGN, Takes::Any);
  replace(SIGXFSZ, SIG_IGN, Takes::Any);
  replace(SIGTSTP, SIG_IGN, Takes::Any);
  replace(SIGWINCH, noteResize, Takes::Any);
  replace(SIGCONT, noteContinue, Takes::Any);
  replace(SIGINT, noteInterrupt, Takes::UnlessIgnored);
  for (const int signal : kTerminatingSignals) {
    replace(signal, noteTerminating, Takes::UnlessIgnored);
  }
  if (terminalInUse) {
    for (const int signal : TerminalRescue::fatalSignals()) {
      replace(signal, TerminalRescue::handler(), Takes::OnlyDefault);
    }
  }
}

SignalFlags::~SignalFlags() {
  // Putting back a handling that was read from the system cannot be refused.
  for (const Saved& saved : saved_) ::sigaction(saved.signal, &saved.action, nullptr);
  if (rescueStack_) TerminalRescue::useOwnStack(false);
}

bool SignalFlags::takeResize() {
  return take(gResized);
}
bool SignalFlags::takeContinued() {
  return take(gContinued);
}
bool SignalFlags::takeInterrupt() {
  return take(gInterrupted);
}

bool SignalFlags::wakePending() {
  return TerminatingSignal::received() != 0 || gResized != 0 || gContinued != 0 ||
         gInterrupted != 0;
}

sigset_t SignalFlags::wakingSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  for (const int signal : {SIGWINCH, SIGCONT, SIGINT}) sigaddset(&signals, signal);
  for (const int signal : kTerminatingSignals) sigaddset(&signals, signal);
  return signals;
}

}  // namespace kelpra
