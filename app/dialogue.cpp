/*
 * Runs the dialogue and gathers its outcome and signal, with the file table destroyed before the
 * console is restored.
 */
#include "app/dialogue.h"

#include "app/conversion_run.h"
#include "app/run_ends.h"
#include "core/terminating_signal.h"
#include "files/file_table.h"

namespace kelpra {

ProgramEnd runDialogue(ConsoleIo& io, FileSystem& fileSystem) {
  const bool interactiveConsole = io.inputIsConsole() && io.outputIsConsole();
  Console console(io);
  ProgramEnd end;
  {
    FileTable files(fileSystem);
    RunEnds ends(console, files, interactiveConsole);
    try {
      end.outcome = ends.endOf([&] { return runConversion(console, files); });
      end.signal = terminatingSignal();
    } catch (const RunSignal& caught) {
      // No outcome was returned on this path, so end.outcome keeps its initial value and the
      // signal tells the end.
      end.signal = caught.signal;
    }
    // Leaving the scope closes what is still open.
  }
  io.restore(end.signal != 0 || console.displayInMidRow());
  return end;
}

}  // namespace kelpra
