#pragma once

#include "services/console/console.h"
#include "services/files/file_table.h"

namespace kelpra {

// How a run that was not cut short ended.
enum class RunOutcome {
  // The program text was written and both files are closed.
  Converted,
  // The input is no BASIC program image; both files are still open.
  Rejected,
};

// One run: the greeting, the two questions, the input opened and the output emptied to hold
// the header line, the type test, then the rejection line or the conversion.
RunOutcome runConversion(Console& console, FileTable& files);

}  // namespace kelpra
