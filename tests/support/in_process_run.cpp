#include "tests/support/in_process_run.h"

#include "converter/conversion_run.h"
#include "services/console/console.h"
#include "services/files/file_table.h"
#include "services/run_end/run_ends.h"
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
