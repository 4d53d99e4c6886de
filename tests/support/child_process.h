#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace kelpra::test {

// Runs the check in a child process, so that limits and signal settings made there never
// reach the test runner; gives 0 when the check held, 1 when it did not, 100 + the signal
// when the child died of one.
inline int inChild(const std::function<bool()>& check) {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(check() ? 0 : 1);
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

}  // namespace kelpra::test
