#pragma once

#include <string>
#include <string_view>

namespace kelpra::test {

// How a program run on redirected streams ended, and what it wrote to its standard output.
struct ProgramResult {
  std::string output;
  // The exit status, or -1 when a signal ended it.
  int exitStatus = -1;
  int signal = 0;
};

// Runs the program in a session of its own (so it can never reach the terminal of whoever
// runs the tests), in the given directory, with the input bytes as its standard input and
// its standard output read from a pipe. A file size limit, when given, holds for the
// program's files. The program is killed after 30 seconds.
ProgramResult runProgram(const std::string& program, std::string_view input,
                         const std::string& directory, long fileSizeLimit = -1);

// The program itself.
inline std::string kelpraBinary() {
  return KELPRA_BINARY;
}

}  // namespace kelpra::test
