#pragma once

#include <array>
#include <csignal>

namespace kelpra {

// The signals that end a run from outside. Each is noted when it comes and acted on by the
// main flow: the walk and the console raise RunSignal, so that the terminal is restored and
// the files are closed before the process dies of it.
inline constexpr std::array<int, 3> kTerminatingSignals = {SIGTERM, SIGHUP, SIGQUIT};

// The terminating signal that has come, noted by a signal handler and read by the main flow.
class TerminatingSignal {
 public:
  // For the handler: safe to call in a signal handler.
  static void note(int signal);
  // The signal that has come, or 0.
  static int received();
  // Raises RunSignal once one has come.
  static void raiseIfReceived();
};

}  // namespace kelpra
