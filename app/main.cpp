// kelpra: turns a tokenised BASIC program in a .VZ program image into BASIC text. With no
// argument it runs the dialogue; with arguments it converts the files they name, touching no
// terminal.
//
// Exit status: 0 after a conversion, 1 after a rejected file, 2 after a failure report or a
// usage error, 130 after a break; a terminating signal ends the process by that signal,
// after the terminal has been restored and the files closed.

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "app/command_line_run.h"
#include "app/dialogue.h"
#include "console/terminal/posix_console_io.h"
#include "files/posix_file_system.h"

namespace {

constexpr int kConverted = 0;
constexpr int kRejected = 1;
constexpr int kFailed = 2;
constexpr int kBroken = 130;

// A closed standard descriptor would otherwise be taken by the first file opened: each is
// held by /dev/null. The channels of the command line know which were closed: those read
// and write nothing, and a text for a closed standard output is a failure, not a success.
kelpra::StandardChannels occupyStandardDescriptors() {
  kelpra::StandardChannels channels;
  for (int* channel : {&channels.input, &channels.output, &channels.errors}) {
    const int fd = *channel;
    if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
      ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
      *channel = -1;
    }
  }
  return channels;
}

int exitStatus(kelpra::RunOutcome outcome) {
  switch (outcome) {
    case kelpra::RunOutcome::Converted:
      return kConverted;
    case kelpra::RunOutcome::Rejected:
      return kRejected;
    case kelpra::RunOutcome::Failed:
      return kFailed;
    case kelpra::RunOutcome::Broken:
      break;
  }
  return kBroken;
}

}  // namespace

int main(int argc, char** argv) {
  const kelpra::StandardChannels channels = occupyStandardDescriptors();
  kelpra::ProgramEnd end;
  if (argc > 1) {
    kelpra::PosixFileSystem fileSystem;
    end = kelpra::runCommandLine(std::vector<std::string>(argv + 1, argv + argc), fileSystem,
                                 channels);
  } else {
    // Settles the channels and switches the interrupt key off before the first output; going
    // out of scope puts the signal handling back as it was found.
    kelpra::PosixConsoleIo io;
    kelpra::PosixFileSystem fileSystem;
    end = kelpra::runDialogue(io, fileSystem);
  }
  if (end.signal != 0) {
    ::signal(end.signal, SIG_DFL);
    ::raise(end.signal);
  }
  return exitStatus(end.outcome);
}
