/*
 * Lets signals end a command-line run in order: the handlers only record a signal, and
 * awaitReadyOrSignal raises it; both use notedSignals, so the wait blocks every signal recorded
 * here.
 */
#include "app/command_line_signals.h"

#include <poll.h>

#include "core/terminating_signal.h"

namespace kelpra {

namespace {

void noteTerminating(int signal) {
  noteTerminatingSignal(signal);
}

// The signals that the run notes.
std::vector<int> notedSignals() {
  std::vector<int> signals = {SIGINT};
  signals.insert(signals.end(), kTerminatingSignals.begin(), kTerminatingSignals.end());
  return signals;
}

}  // namespace

CommandLineSignals::CommandLineSignals() {
  struct sigaction found {};
  // Must come before SIGPIPE is replaced below, or it would find the SIG_IGN set there.
  closedPipeIgnored_ = ::sigaction(SIGPIPE, nullptr, &found) == 0 &&
                       (found.sa_flags & SA_SIGINFO) == 0 && found.sa_handler == SIG_IGN;
  replaced_.replace(SIGPIPE, flagAction(SIG_IGN));
  replaced_.replace(SIGXFSZ, flagAction(SIG_IGN));
  std::vector<std::pair<int, ReplacedSignals::Handler>> noted;
  for (const int signal : notedSignals()) noted.push_back({signal, noteTerminating});
  replaced_.replaceUnlessIgnored(noted);
}

void awaitReadyOrSignal(int descriptor, short events) {
  sigset_t noted;
  sigemptyset(&noted);
  for (const int signal : notedSignals()) sigaddset(&noted, signal);
  sigset_t before;
  ::sigprocmask(SIG_BLOCK, &noted, &before);
  // A signal recorded before the block would not interrupt ppoll, which has no time limit here, so
  // the wait is skipped.
  if (terminatingSignal() == 0) {
    pollfd ready{descriptor, events, 0};
    ::ppoll(&ready, 1, nullptr, &before);
  }
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
  raiseIfTerminatingSignal();
}

}  // namespace kelpra
