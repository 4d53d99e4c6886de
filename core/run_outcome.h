#pragma once

namespace kelpra {

// How a run ended. The conversion run ends in one of the first two; the ends of a run make it
// a failure when closing the files fails. The process's exit status follows from it.
enum class RunOutcome {
  // The program text was written and both files are closed.
  Converted,
  // The input is no BASIC program image, or there is none: the output was not touched.
  Rejected,
  // A failure was reported.
  Failed,
  // The interrupt key broke the run off at a prompt.
  Broken,
};

}  // namespace kelpra
