// Runs one command and prints its CPU time (user and system, in seconds) and its peak memory
// (KiB), for the benchmark. Being small, it leaves the peak of the command its own: a child
// counts the memory of the process it was forked from until it starts its program.
// Usage: measured_run DIRECTORY INPUT COMMAND [ARGUMENT...]
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  const pid_t child = ::fork();
  if (child == 0) {
    ::setsid();
    const int in = ::open(argv[2], O_RDONLY);
    const int out = ::open("/dev/null", O_WRONLY);
    if (in < 0 || out < 0 || ::chdir(argv[1]) != 0) ::_exit(126);
    ::dup2(in, STDIN_FILENO);
    ::dup2(out, STDOUT_FILENO);
    ::execv(argv[3], argv + 3);
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  if (child < 0 || ::wait4(child, &status, 0, &usage) != child) return 1;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return 1;
  const double seconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  std::printf("%.6f %ld\n", seconds, usage.ru_maxrss);
  return 0;
}
