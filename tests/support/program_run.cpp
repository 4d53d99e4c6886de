#include "tests/support/program_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <stdexcept>

#include "tests/support/temp_dir.h"

namespace kelpra::test {

ProgramResult runProgram(const std::string& program, std::string_view input,
                         const std::string& directory) {
  const TempDir streams;
  const std::string inputPath = streams / "stdin";
  const std::string outputPath = streams / "stdout";
  writeFile(inputPath, input);
  writeFile(outputPath, "");

  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    ::setsid();
    const int in = ::open(inputPath.c_str(), O_RDONLY);
    const int out = ::open(outputPath.c_str(), O_WRONLY);
    if (in < 0 || out < 0 || ::chdir(directory.c_str()) != 0) ::_exit(126);
    ::dup2(in, STDIN_FILENO);
    ::dup2(out, STDOUT_FILENO);
    ::close(in);
    ::close(out);
    ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }

  int status = 0;
  for (int waited = 0;; waited += 10) {
    const pid_t done = ::waitpid(child, &status, WNOHANG);
    if (done == child) break;
    if (waited == 30'000) ::kill(child, SIGKILL);
    const timespec tick{0, 10'000'000};
    ::nanosleep(&tick, nullptr);
  }
  ProgramResult result;
  result.output = readFile(outputPath);
  if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

}  // namespace kelpra::test
