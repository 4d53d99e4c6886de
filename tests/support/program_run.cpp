/*
 * Runs a program in a child process and collects its output, its errors and the way it ended.
 * Input and errors go through temporary files, so the parent has a single pipe to serve and
 * neither side can block on the other's unread data. otherUserIn prepares a copy of the program
 * for a run without root; its user goes into RunOptions::user and its path to runProgram.
 */
#include "tests/support/program_run.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>

#include "tests/support/test_files.h"

namespace kelpra::test {

std::optional<OtherUser> otherUserIn(const std::string& directory, std::string& skip) {
  if (::geteuid() != 0) {
    skip = "needs root to run the program as another user";
    return std::nullopt;
  }
  const passwd* nobody = ::getpwnam("nobody");
  if (nobody == nullptr) {
    skip = "no user 'nobody' to run the program as";
    return std::nullopt;
  }
  const uid_t user = nobody->pw_uid;
  // Whether the user can enter the directory, wherever it lies.
  const auto reaches = [&] {
    // The identity is changed in a child because setuid as root cannot be undone. The group goes
    // first, while there is still the right to change it, and access then checks with the new real
    // user.
    const pid_t child = ::fork();
    if (child == 0) {
      const bool entered =
          ::setgid(user) == 0 && ::setuid(user) == 0 && ::access(directory.c_str(), X_OK) == 0;
      ::_exit(entered ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  };
  if (::chmod(directory.c_str(), 0777) != 0 || !reaches()) {
    skip = "user 'nobody' cannot reach " + directory +
           " (a directory above it is closed to others); set TMPDIR to one they can";
    return std::nullopt;
  }
  const std::string program = directory + "/kelpra";
  writeFile(program, readFile(kelpraBinary()));
  ::chmod(program.c_str(), 0755);
  return OtherUser{user, program};
}

ProgramResult runProgram(const std::string& program, std::string_view input,
                         const std::string& directory, const RunOptions& options) {
  const TempDir streams;
  const std::string inputPath = streams / "stdin";
  const std::string errorsPath = streams / "stderr";
  writeFile(inputPath, input);
  std::vector<std::string> words = {program};
  words.insert(words.end(), options.arguments.begin(), options.arguments.end());
  // The pointers lead into the strings of `words`, which must not change before execv; the null
  // pointer ends the list.
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  int output[2];
  if (::pipe(output) != 0) throw std::runtime_error("pipe failed");

  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    ::setsid();
    const int in = ::open(inputPath.c_str(), O_RDONLY);
    // Both files are opened before the change of user, so the other user needs no rights to them:
    // the open descriptors are enough.
    const int errors = ::open(errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || errors < 0 || ::chdir(directory.c_str()) != 0) ::_exit(126);
    ::dup2(in, STDIN_FILENO);
    ::dup2(output[1], STDOUT_FILENO);
    ::dup2(errors, STDERR_FILENO);
    ::close(in);
    ::close(errors);
    ::close(output[0]);
    ::close(output[1]);
    if (options.outputClosed) ::close(STDOUT_FILENO);
    // The limit outlasts execv and covers every regular file the program writes, the one for its
    // standard error included, but not the pipe.
    if (options.fileSizeLimit) {
      const auto size = static_cast<rlim_t>(*options.fileSizeLimit);
      const rlimit limit{size, size};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The user id comes last: without root, the groups could no longer be changed.
    if (options.user && (::setgroups(0, nullptr) != 0 || ::setgid(*options.user) != 0 ||
                         ::setuid(*options.user) != 0)) {
      ::_exit(125);
    }
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(output[1]);

  ProgramResult result;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (true) {
    pollfd pipe{output[0], POLLIN, 0};
    // The kill does not leave the loop. The end of the program closes its end of the pipe, and the
    // read that then gives 0 leads out, as after a normal end. The poll limit of 100 ms lets the
    // deadline be checked while the program is silent.
    if (std::chrono::steady_clock::now() > deadline) ::kill(child, SIGKILL);
    if (::poll(&pipe, 1, 100) <= 0) continue;
    char buffer[4096];
    const ssize_t got = ::read(output[0], buffer, sizeof buffer);
    if (got <= 0) break;
    result.output.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(output[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // Just one of the two is set, so a run killed at the deadline shows exitStatus -1 and signal
  // SIGKILL.
  if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  if (fileExists(errorsPath)) result.errors = readFile(errorsPath);
  std::fputs(result.errors.c_str(), stderr);
  return result;
}

}  // namespace kelpra::test
