/*
 * Runs the dialogue over the given file system on a scripted console and returns how it ended with
 * the output it captured.
 */
#include "tests/support/in_process_run.h"

#include "app/dialogue.h"
#include "tests/support/scripted_console_io.h"

namespace kelpra::test {

InProcessRun runInProcess(FileSystem& fileSystem, std::string keys, bool atTerminal) {
  ScriptedConsoleIo io(atTerminal, atTerminal, atTerminal, std::move(keys));
  const ProgramEnd end = runDialogue(io, fileSystem);
  return {end.outcome, end.signal, io.output};
}

}  // namespace kelpra::test
