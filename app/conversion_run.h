#pragma once

#include "console/console.h"
#include "core/run_outcome.h"
#include "files/file_table.h"

namespace kelpra {

// One run: the greeting and the two questions, then the input opened and its type byte
// read. A BASIC program image is converted into the output, emptied to hold the header line
// and the program text; anything else (no file at all included) gets the rejection line and
// leaves the output as it was. Gives Converted with both files closed, or Rejected with the
// input still open when there was one.
RunOutcome runConversion(Console& console, FileTable& files);

}  // namespace kelpra
