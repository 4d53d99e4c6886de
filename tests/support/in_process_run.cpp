#include "tests/support/in_process_run.h"

#include "app/conversion_run.h"
#include "console/console.h"
#include "files/file_table.h"
#include "app/run_ends.h"
#include "tests/support/scripted_console_io.h"

namespace kelpra::test {

InProcessRun runInProcess(FileSystem& fileSystem, std::string keys, bool atTerminal) {
  ScriptedConsoleIo io(atTerminal, atTerminal, atTerminal, std::move(keys));
  Console console(io);
  InProcessRun run;
  {
    FileTable files(fileSystem);
    RunEnds ends(console, files, atTerminal);
    try {
      run.outcome = ends.endOf([&] { return runConversion(console, files); });
    } catch (const RunSignal& signal) {
      run.signal = signal.signal;
    }
  }
  run.output = io.output;
  return run;
}

}  // namespace kelpra::test
