#pragma once

#include "app/program_end.h"
#include "console/console.h"
#include "files/file_system.h"

namespace kelpra {

// The dialogue program, as the process runs it with no argument: the conversion run and its
// end on the console and the file system given, then the console put back as it was found.
// A terminating signal that came during the run ends it, even after a normal end; the
// console then puts the cursor on a line of its own, as it does after an end that left the
// display in the middle of a row (a break with nobody to answer the key wait).
ProgramEnd runDialogue(ConsoleIo& io, FileSystem& fileSystem);

}  // namespace kelpra
