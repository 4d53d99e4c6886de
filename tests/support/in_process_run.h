#pragma once

#include <string>

#include "core/run_outcome.h"
#include "files/file_system.h"

namespace kelpra::test {

// How a run made in the test's own process ended, and what it wrote to its standard output
// (the display's bytes included, at a terminal).
struct InProcessRun {
  RunOutcome outcome = RunOutcome::Failed;
  // The terminating signal that ended it, or 0.
  int signal = 0;
  std::string output;
};

// The conversion run and its end, as the program makes them, on the file system given, with
// the keys as the console's input: at a terminal (both channels the console, with the key
// wait after a failure) or with both channels redirected.
InProcessRun runInProcess(FileSystem& fileSystem, std::string keys, bool atTerminal = false);

}  // namespace kelpra::test
