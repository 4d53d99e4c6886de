// kelpra: turns a tokenised BASIC program in a .VZ program image into BASIC text.
//
// Exit status: 0 after a conversion, 1 after a rejected file, 2 after a failure report,
// 130 after a break; a terminating signal ends the process by that signal, after the
// terminal has been restored.

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "app/conversion_run.h"
#include "console/console.h"
#include "console/terminal/posix_console_io.h"
#include "core/run_outcome.h"
#include "files/file_table.h"
#include "files/posix_file_system.h"
#include "app/run_ends.h"

namespace {

constexpr int kConverted = 0;
constexpr int kRejected = 1;
constexpr int kFailed = 2;
constexpr int kBroken = 130;

// A closed standard descriptor would otherwise be taken by the first file opened.
void occupyStandardDescriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
      ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    }
  }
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

int main() {
  occupyStandardDescriptors();
  int status = kFailed;
  int signal = 0;
  {
    // Settles the channels and switches the interrupt key off before the first output.
    kelpra::PosixConsoleIo io;
    const bool interactiveConsole = io.inputIsConsole() && io.outputIsConsole();
    kelpra::Console console(io);
    kelpra::PosixFileSystem fileSystem;
    kelpra::FileTable files(fileSystem);
    kelpra::RunEnds ends(console, files, interactiveConsole);
    try {
      status = exitStatus(ends.endOf([&] { return kelpra::runConversion(console, files); }));
      signal = io.terminatingSignal();
    } catch (const kelpra::RunSignal& caught) {
      signal = caught.signal;
    }
    // The shell's words after the run start on a line of their own: after a signal, and
    // after an end that left the display in the middle of a row (a break with nobody to
    // answer the key wait).
    io.restore(signal != 0 || console.displayInMidRow());
    // Leaving the scope closes what is still open and puts the signal handling back as it
    // was found.
  }
  if (signal != 0) {
    ::signal(signal, SIG_DFL);
    ::raise(signal);
  }
  return status;
}
