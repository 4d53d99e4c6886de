#include "services/signal_flags.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "services/run_failure.h"

namespace kelpra {

namespace {

volatile sig_atomic_t gTerminatingSignal = 0;
volatile sig_atomic_t gResized = 0;
volatile sig_atomic_t gContinued = 0;
volatile sig_atomic_t gInterrupted = 0;

// What a fatal signal restores; a descriptor is set last and cleared first, so that the
// handler never sees half of a record.
termios gRescueSettings{};
volatile sig_atomic_t gRescueSettingsFd = -1;
const char* gRescueBytes = nullptr;
volatile sig_atomic_t gRescueSize = 0;
volatile sig_atomic_t gRescueDisplayFd = -1;

// Room for the handler when a crash comes from a stack that has run out.
alignas(16) char gRescueStack[64 * 1024];

void noteTerminating(int signal) {
  gTerminatingSignal = signal;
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

// Only calls that are safe in a signal handler: the display's bytes in one write, the
// terminal's settings, then the signal again with its default action, which ends the process.
void rescueAndEnd(int signal) {
  if (const int fd = gRescueDisplayFd; fd >= 0) {
    const ssize_t written = ::write(fd, gRescueBytes, static_cast<std::size_t>(gRescueSize));
    static_cast<void>(written);
  }
  if (const int fd = gRescueSettingsFd; fd >= 0) ::tcsetattr(fd, TCSANOW, &gRescueSettings);
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(signal, &fallback, nullptr);
  ::raise(signal);
}

// The signals whose default action ends the process and that the run does not handle
// otherwise.
std::vector<int> fatalSignals() {
  std::vector<int> signals = {SIGABRT, SIGALRM, SIGBUS,  SIGFPE,  SIGILL,    SIGPROF, SIGSEGV,
                              SIGSYS,  SIGTRAP, SIGUSR1, SIGUSR2, SIGVTALRM, SIGXCPU};
#ifdef SIGPOLL
  signals.push_back(SIGPOLL);
#endif
#ifdef SIGPWR
  signals.push_back(SIGPWR);
#endif
#ifdef SIGSTKFLT
  signals.push_back(SIGSTKFLT);
#endif
#ifdef SIGRTMIN
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) signals.push_back(signal);
#endif
  return signals;
}

void fence() {
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

}  // namespace

SignalFlags::SignalFlags(bool terminalInUse) : rescueStack_(terminalInUse) {
  if (rescueStack_) {
    stack_t rescueStack{};
    rescueStack.ss_sp = gRescueStack;
    rescueStack.ss_size = sizeof gRescueStack;
    ::sigaltstack(&rescueStack, nullptr);
  }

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
  for (const int signal : {SIGTERM, SIGHUP, SIGQUIT}) {
    replace(signal, noteTerminating, Takes::UnlessIgnored);
  }
  if (terminalInUse) {
    for (const int signal : fatalSignals()) replace(signal, rescueAndEnd, Takes::OnlyDefault);
  }
}

SignalFlags::~SignalFlags() {
  // Putting back a handling that was read from the system cannot be refused.
  for (const Saved& saved : saved_) ::sigaction(saved.signal, &saved.action, nullptr);
  if (rescueStack_) {
    stack_t none{};
    none.ss_flags = SS_DISABLE;
    ::sigaltstack(&none, nullptr);
  }
}

int SignalFlags::terminating() {
  return gTerminatingSignal;
}

void SignalFlags::raiseIfTerminating() {
  if (const int signal = gTerminatingSignal) throw RunSignal{signal};
}

namespace {
bool take(volatile sig_atomic_t& flag) {
  if (flag == 0) return false;
  flag = 0;
  return true;
}
}  // namespace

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
  return gTerminatingSignal != 0 || gResized != 0 || gContinued != 0 || gInterrupted != 0;
}

sigset_t SignalFlags::wakingSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  for (const int signal : {SIGWINCH, SIGCONT, SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    sigaddset(&signals, signal);
  }
  return signals;
}

void SignalFlags::rescueSettings(int fd, const termios& settings) {
  gRescueSettingsFd = -1;
  fence();
  if (fd < 0) return;
  gRescueSettings = settings;
  fence();
  gRescueSettingsFd = fd;
}

void SignalFlags::rescueDisplay(int fd, std::string_view bytes) {
  gRescueDisplayFd = -1;
  fence();
  if (fd < 0) return;
  gRescueBytes = bytes.data();
  gRescueSize = static_cast<sig_atomic_t>(bytes.size());
  fence();
  gRescueDisplayFd = fd;
}

}  // namespace kelpra
