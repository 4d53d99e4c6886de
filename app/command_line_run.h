#pragma once

#include <string>
#include <vector>

#include "app/program_end.h"
#include "app/standard_channels.h"
#include "files/file_system.h"

namespace kelpra {

// The program as the process runs it with arguments, on the file system and the channels
// given: the command line parsed, then the help or the version on the output channel, the
// usage line on the errors channel after a usage error (a failure), or the conversions under
// the command line's own signal handling. No terminal is touched. A terminating signal that
// came during the conversions ends the program by that signal, even after a normal end; the
// interrupt (SIGINT) ends it as a break.
ProgramEnd runCommandLine(const std::vector<std::string>& arguments, FileSystem& fileSystem,
                          const StandardChannels& channels);

// The name and the version, as --version shows them.
std::string versionText();

}  // namespace kelpra
