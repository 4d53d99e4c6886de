#pragma once

#include <array>
#include <csignal>

namespace kelpra {

// The signals that end a run from outside. Each is noted when it comes and acted on by the
// main flow: the walk, the console and the opening of the output raise RunSignal, so that the
// terminal is restored and the files are closed before the process dies of it.
inline constexpr std::array<int, 3> kTerminatingSignals = {SIGTERM, SIGHUP, SIGQUIT};

// For the handler: notes the signal that has come. Safe to call in a signal handler.
void noteTerminatingSignal(int signal);
// The terminating signal that has come, or 0.
int terminatingSignal();
// Raises RunSignal once one has come.
void raiseIfTerminatingSignal();

}  // namespace kelpra
