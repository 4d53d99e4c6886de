#include "app/conversion_run.h"

#include <optional>
#include <string>

#include "converter/detokeniser.h"
#include "converter/vz_image.h"
#include "core/terminating_signal.h"

namespace kelpra {

namespace {
constexpr std::string_view kOutputPrompt = "Name of .BAS output file";
}  // namespace

RunOutcome runConversion(Console& console, FileTable& files) {
  console.clearScreen();
  console.printLine("This program will convert a .VZ file to basic .BAS format");
  console.printLine("");
  console.printLine("");
  const std::string inputName = console.askLine("Name of .VZ file to convert");
  // Each name is resolved once: the check below and the opens use the same resolution.
  const ResolvedName input = files.resolve(inputName);
  console.printLine("");
  console.printLine("");
  ResolvedName output = files.resolve(console.askLine(kOutputPrompt));
  // Replacing the output must never touch the input, nor the files that the run's own
  // standard streams are.
  while (namesSameFile(input, output) || files.isStandardStream(output)) {
    console.printLine("");
    console.printLine("Output file must differ from the input file");
    output = files.resolve(console.askLine(kOutputPrompt));
  }

  // The input first, with its type byte: only a BASIC program image opens the output.
  const std::optional<ByteFile> inputFile = files.openToRead(input);
  if (!inputFile || !isBasicProgram(*inputFile)) {
    console.printLine("");
    console.printLine("");
    console.printText("\a\a\a");
    console.printText(inputName);
    console.printLine(" IS NOT a .VZ basic format file!!!");
    return RunOutcome::Rejected;
  }

  // The output is emptied in place, or created; no other file is touched.
  const ByteFile outputFile = files.openEmptied(output);
  outputFile.writeAt(0, kHeaderLine);
  // A run that a signal ends announces no conversion.
  raiseIfTerminatingSignal();
  console.printLine("");
  console.printLine("");
  console.printLine("");
  console.printLine("");
  console.printLine("Converting .VZ file to .BAS file");
  detokenise(*inputFile, outputFile);
  files.closeInput(*inputFile);
  files.close(outputFile);
  return RunOutcome::Converted;
}

}  // namespace kelpra
