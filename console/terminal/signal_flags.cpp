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

}  // namespace

// Each handling is replaced by one call that also reads the old one.
SignalFlags::SignalFlags(bool terminalInUse) : rescueStack_(terminalInUse) {
  sigemptyset(&gWaking);
  if (rescueStack_) TerminalRescue::useOwnStack(true);
  replace(SIGPIPE, SIG_IGN);
  replace(SIGXFSZ, SIG_IGN);
  std::vector<std::pair<int, ReplacedSignals::Handler>> unlessIgnored = {{SIGINT, noteInterrupt}};
  for (const int signal : kTerminatingSignals) unlessIgnored.push_back({signal, noteTerminating});
  if (terminalInUse) {
    replace(SIGWINCH, noteResize);
    replace(SIGCONT, noteContinue);
    unlessIgnored.push_back({SIGTSTP, noteStop});
  }
  for (const int signal : replaced_.replaceUnlessIgnored(unlessIgnored)) {
    sigaddset(&gWaking, signal);
    if (signal == SIGTSTP) stopHandled_ = true;
  }
  if (terminalInUse) {
    // The many fatal signals are handed to the rescue, on a stack of its own, unless
    // something else handles them.
    struct sigaction rescue {};
    rescue.sa_handler = TerminalRescue::handler();
    rescue.sa_flags = SA_ONSTACK;
    sigfillset(&rescue.sa_mask);
    for (const int signal : TerminalRescue::fatalSignals()) {
      replaced_.replaceUnlessHandled(signal, rescue);
    }
  }
}

SignalFlags::~SignalFlags() {
  replaced_.restore();
  if (rescueStack_) TerminalRescue::useOwnStack(false);
}

void SignalFlags::replace(int signal, ReplacedSignals::Handler handler) {
  if (replaced_.replace(signal, flagAction(handler)) && handler != SIG_IGN) {
    sigaddset(&gWaking, signal);
  }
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
  return terminatingSignal() != 0 || gResized != 0 || gContinued != 0 || gInterrupted != 0 ||
         gStopRequested != 0;
}

sigset_t SignalFlags::wakingSignals() {
  return gWaking;
}

}  // namespace kelpra
