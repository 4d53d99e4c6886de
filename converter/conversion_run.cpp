#include "converter/conversion_run.h"

#include <string>

#include "converter/detokeniser.h"
#include "converter/vz_image.h"
#include "services/files/same_file.h"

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
  console.printLine("");
  console.printLine("");
  std::string outputName = console.askLine(kOutputPrompt);
  // Replacing the output must never touch the input.
  while (namesSameFile(inputName, outputName)) {
    console.printLine("");
    console.printLine("Output file must differ from the input file");
    outputName = console.askLine(kOutputPrompt);
  }

  // The input first: when it cannot be opened, the output stays as it was. The output is
  // then emptied in place, or created; no other file is touched.
  const ByteFile input = files.openOrCreate(inputName);
  const ByteFile output = files.openEmptied(outputName);
  output.writeAt(0, kHeaderLine);
  std::string type(1, '\0');
  input.readAt(kTypeOffset, type);
  console.printLine("");
  console.printLine("");

  if (static_cast<unsigned char>(type[0]) != kBasicProgramType) {
    console.printText("\a\a\a");
    console.printText(inputName);
    console.printLine(" IS NOT a .VZ basic format file!!!");
    return RunOutcome::Rejected;
  }

  console.printLine("");
  console.printLine("");
  console.printLine("Converting .VZ file to .BAS file");
  detokenise(input, output);
  files.close(input);
  files.close(output);
  return RunOutcome::Converted;
}

}  // namespace kelpra
