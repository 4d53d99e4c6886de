#pragma once

#include "core/run_outcome.h"

namespace kelpra {

// How a program ended: the run's outcome, or the terminating signal that ended it (0 for
// none), which the process is then to die of.
struct ProgramEnd {
  RunOutcome outcome = RunOutcome::Failed;
  int signal = 0;
};

}  // namespace kelpra
