#pragma once

#include <string_view>

#include "app/command_line.h"
#include "app/standard_channels.h"
#include "core/run_outcome.h"
#include "files/file_system.h"

namespace kelpra {

// What the messages say of a FILE that is no BASIC program image, and the names they give
// the standard channels.
inline constexpr std::string_view kRejectionText = "not a .VZ BASIC program image";
inline constexpr std::string_view kStandardInputText = "standard input";
inline constexpr std::string_view kStandardOutputText = "standard output";

// The conversions of a command line: each FILE in turn, every one tried whatever became of
// the others. Each follows the dialogue's rules for its files: the input is opened first and
// its type byte read, and only a BASIC program image opens the output, which is emptied and
// rewritten in place; an output is never one of the FILEs, nor an output written before in
// the run, as namesSameFile judges, and a FILE is never the file that standard output
// writes. Names are used exactly as given. With keepExisting an output that exists is left
// alone, its FILE not even read.
//
// Each FILE not converted gets a message on the errors channel, "kelpra: NAME: TEXT", with
// the name of the file concerned (the FILE's, or its output's) and the failure's text or the
// rejection's; when there were several FILEs and any was rejected or failed, a last line
// counts them. Gives Converted when every FILE was converted or left alone, Rejected when
// one was rejected and none failed, Failed when one failed. A terminating signal ends the run
// where it is next looked for: RunSignal passes through, with every file closed.
RunOutcome convertFiles(const Conversions& conversions, FileSystem& fileSystem,
                        const StandardChannels& channels);

}  // namespace kelpra
