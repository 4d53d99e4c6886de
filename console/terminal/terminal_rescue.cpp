/*
 * Keeps in globals what a dying process needs to put its terminal back, with the signal handler
 * that uses it. The register calls publish each record through its descriptor, where -1 means
 * none, and the handler reads the records without locks or allocation. Installing the handler is
 * left to the caller.
 */
#include "console/terminal/terminal_rescue.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>

namespace kelpra {

namespace {

// A descriptor is set last and cleared first, so that the handler never sees half of a record.
termios gRescueSettings{};
volatile sig_atomic_t gRescueSettingsFd = -1;
const char* gRescueBytes = nullptr;
volatile sig_atomic_t gRescueSize = 0;
volatile sig_atomic_t gRescueDisplayFd = -1;

alignas(16) char gRescueStack[64 * 1024];

// Stops the compiler from moving a record's writes past its descriptor's; the order matters only
// to a handler on the same thread.
void fence() {
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

// The display's bytes in one write, the terminal's settings, then the signal again with its
// default action, which ends the process.
void rescueAndEnd(int signal) {
  if (const int fd = gRescueDisplayFd; fd >= 0) {
    const ssize_t written = ::write(fd, gRescueBytes, static_cast<std::size_t>(gRescueSize));
    static_cast<void>(written);
  }
  // SignalFlags installs the handler with every signal masked, SIGTTOU included, so this call
  // cannot stop a background process.
  if (const int fd = gRescueSettingsFd; fd >= 0) ::tcsetattr(fd, TCSANOW, &gRescueSettings);
  // The signal is blocked while its handler runs, so the raise below stays pending and ends the
  // process when the handler returns.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(signal, &fallback, nullptr);
  ::raise(signal);
}

}  // namespace

void TerminalRescue::rescueSettings(int fd, const termios& settings) {
  gRescueSettingsFd = -1;
  fence();
  if (fd < 0) return;
  gRescueSettings = settings;
  fence();
  gRescueSettingsFd = fd;
}

void TerminalRescue::rescueDisplay(int fd, std::string_view bytes) {
  gRescueDisplayFd = -1;
  fence();
  if (fd < 0) return;
  gRescueBytes = bytes.data();
  gRescueSize = static_cast<sig_atomic_t>(bytes.size());
  fence();
  gRescueDisplayFd = fd;
}

void (*TerminalRescue::handler())(int) {
  return rescueAndEnd;
}

std::vector<int> TerminalRescue::fatalSignals() {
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

// An alternate stack belongs to the calling thread alone.
void TerminalRescue::useOwnStack(bool on) {
  stack_t stack{};
  if (on) {
    stack.ss_sp = gRescueStack;
    stack.ss_size = sizeof gRescueStack;
  } else {
    stack.ss_flags = SS_DISABLE;
  }
  ::sigaltstack(&stack, nullptr);
}

}  // namespace kelpra
