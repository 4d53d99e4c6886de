#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelpra::test {

// How a program run on redirected streams ended, and what it wrote to its standard output
// and its standard error.
struct ProgramResult {
  std::string output;
  std::string errors;
  // The exit status, or -1 when a signal ended it.
  int exitStatus = -1;
  int signal = 0;
};

// What else holds for one run of a program.
struct RunOptions {
  // The arguments after the program's name.
  std::vector<std::string> arguments;
  // A limit on the size of the files the program writes, in bytes.
  std::optional<long> fileSizeLimit;
  // The user (and group) the program runs as; the caller must be root.
  std::optional<uid_t> user;
  // The program starts with its standard output closed.
  bool outputClosed = false;
};

// Runs the program in a session of its own (so it can never reach the terminal of whoever
// runs the tests), in the given directory, with the input bytes as its standard input and
// its standard output read from a pipe. Its standard error goes to a file, and from there
// into the result and to the test's own standard error, so that a sanitizer's report is
// seen. The program is killed after 30 seconds.
ProgramResult runProgram(const std::string& program, std::string_view input,
                         const std::string& directory, const RunOptions& options = {});

// Another user to run the program as, 'nobody', and a copy of the program in a directory
// that they may run (the checkout may lie where they cannot reach it).
struct OtherUser {
  uid_t user;
  std::string program;
};
// The other user for a directory of the test's, which is opened to everyone; nullopt, with
// why in `skip`, where a test cannot act as another user: not root, no such user, or a
// directory above it closed to them.
std::optional<OtherUser> otherUserIn(const std::string& directory, std::string& skip);

// The program itself.
inline std::string kelpraBinary() {
  return KELPRA_BINARY;
}

}  // namespace kelpra::test
