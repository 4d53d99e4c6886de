#include "console/terminal/signal_flags.h"

#include "console/terminal/terminal_rescue.h"
#include "core/terminating_signal.h"

namespace kelpra {

namespace {

volatile sig_atomic_t gResized = 0;
volatile sig_atomic_t gContinued = 0;
volatile sig_atomic_t gInterrupted = 0;
volatile sig_atomic_t gStopRequested = 0;
// The signals whose handlers set a flag; written only before they are handled.
sigset_t gWaking;

void noteTerminating(int signal) {
  noteTerminatingSignal(signal);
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
void noteStop(int) {
  gStopRequested = 1;
}

bool take(volatile sig_atomic_t& flag) {
  if (flag == 0) return false;
  flag = 0;
  return true;
}

struct sigaction flagAction(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a waiting poll or read returns, so the main flow sees the flag.
  action.sa_flags = 0;
  return action;
}

bool ignored(const struct sigaction& action) {
  return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == SIG_IGN;
}

}  // namespace

// Each handling is replaced by one call that also reads the old one.
SignalFlags::SignalFlags(bool terminalInUse) : rescueStack_(terminalInUse) {
  sigemptyset(&gWaking);
  if (rescueStack_) TerminalRescue::useOwnStack(true);
  replace(SIGPIPE, SIG_IGN);
  replace(SIGXFSZ, SIG_IGN);
  std::vector<std::pair<int, Handler>> unlessIgnored = {{SIGINT, noteInterrupt}};
  for (const int signal : kTerminatingSignals) unlessIgnored.push_back({signal, noteTerminating});
  if (terminalInUse) {
    replace(SIGWINCH, noteResize);
    replace(SIGCONT, noteContinue);
    unlessIgnored.push_back({SIGTSTP, noteStop});
  }
  replaceUnlessIgnored(unlessIgnored);
  if (terminalInUse) {
    for (const int signal : TerminalRescue::fatalSignals()) replaceUnlessHandled(signal);
  }
}

SignalFlags::~SignalFlags() {
  // Putting back a handling that was read from the system cannot be refused.
  for (const Saved& saved : saved_) ::sigaction(saved.signal, &saved.action, nullptr);
  if (rescueStack_) TerminalRescue::useOwnStack(false);
}

void SignalFlags::replace(int signal, Handler handler) {
  const struct sigaction action = flagAction(handler);
  struct sigaction old {};
  if (::sigaction(signal, &action, &old) != 0) return;
  saved_.push_back({signal, old});
  if (handler != SIG_IGN) sigaddset(&gWaking, signal);
}

void SignalFlags::replaceUnlessIgnored(const std::vector<std::pair<int, Handler>>& signals) {
  // Blocked meanwhile: a signal that came while it was briefly handled is still pending, and
  // the return to SIG_IGN drops it.
  sigset_t blocked;
  sigset_t before;
  sigemptyset(&blocked);
  for (const auto& [signal, handler] : signals) sigaddset(&blocked, signal);
  ::sigprocmask(SIG_BLOCK, &blocked, &before);
  for (const auto& [signal, handler] : signals) {
    const struct sigaction action = flagAction(handler);
    struct sigaction old {};
    if (::sigaction(signal, &action, &old) != 0) continue;
    if (ignored(old)) {
      ::sigaction(signal, &old, nullptr);
      continue;
    }
    saved_.push_back({signal, old});
    sigaddset(&gWaking, signal);
    if (signal == SIGTSTP) stopHandled_ = true;
  }
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
}

void SignalFlags::replaceUnlessHandled(int signal) {
  // The many fatal signals go in with one call each and come out again where something else
  // handled them: a crash in between is rescued either way.
  struct sigaction action {};
  action.sa_handler = TerminalRescue::handler();
  action.sa_flags = SA_ONSTACK;
  sigfillset(&action.sa_mask);
  struct sigaction old {};
  if (::sigaction(signal, &action, &old) != 0) return;
  const bool custom = (old.sa_flags & SA_SIGINFO) != 0 || old.sa_handler != SIG_DFL;
  if (!custom || ::sigaction(signal, &old, nullptr) != 0) saved_.push_back({signal, old});
}

void SignalFlags::stop(bool wholeJob) {
  if (stopHandled_) {
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    struct sigaction ours {};
    if (::sigaction(SIGTSTP, &standard, &ours) == 0) {
      // The process stops here and goes on when it is continued.
      if (wholeJob) {
        ::kill(0, SIGTSTP);
      } else {
        ::raise(SIGTSTP);
      }
      ::sigaction(SIGTSTP, &ours, nullptr);
    }
  }
  gContinued = 1;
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
bool SignalFlags::takeStopRequest() {
  return take(gStopRequested);
}

bool SignalFlags::wakePending() {
  return terminatingSignal() != 0 || gResized != 0 || gContinued != 0 ||
         gInterrupted != 0 || gStopRequested != 0;
}

sigset_t SignalFlags::wakingSignals() {
  return gWaking;
}

}  // namespace kelpra
