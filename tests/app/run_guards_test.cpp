// What keeps a run off the files that are not its own to write, in real processes: the files
// of its own standard streams, an output that another run is writing, another program's
// lease on the input, a folder that the running user may search but not list.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/dialogue_texts.h"
#include "tests/support/program_image.h"
#include "tests/support/program_run.h"
#include "tests/support/test_files.h"

namespace kelpra {
namespace {

using test::kConverted;
using test::kRefusal;
using test::readFile;
using test::replies;
using test::smallImage;
using test::TempDir;
using test::writeFile;

// Runs the program in the directory with its standard input read from one file there and its
// standard output written to another (appended to, as `>>` would), and gives its exit status.
int runWithStreams(const TempDir& dir, const std::string& input, const std::string& output) {
  return test::inChild([&] {
    const int in = ::open((dir / input).c_str(), O_RDONLY);
    const int out = ::open((dir / output).c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (in < 0 || out < 0 || ::chdir(dir.path().c_str()) != 0) return false;
    ::setsid();
    ::dup2(in, STDIN_FILENO);
    ::dup2(out, STDOUT_FILENO);
    ::execl(KELPRA_BINARY, KELPRA_BINARY, static_cast<char*>(nullptr));
    return false;
  });
}

TEST(RunGuards, TheFilesOfTheRunsOwnStreamsAreNeverItsOutput) {
  const TempDir dir;
  writeFile(dir / "GAME.VZ", smallImage());
  // The replies name the file they are read from, then the transcript, then a new file.
  const std::string answers = replies({"GAME.VZ", "answers", "TRANSCRIPT", "OUT.BAS"});
  writeFile(dir / "answers", answers);
  writeFile(dir / "transcript", "");
  EXPECT_EQ(runWithStreams(dir, "answers", "transcript"), 0);
  EXPECT_EQ(readFile(dir / "answers"), answers);
  EXPECT_EQ(readFile(dir / "OUT.BAS"), kConverted);
  const std::string transcript = readFile(dir / "transcript");
  EXPECT_EQ(transcript.rfind(test::kGreeting, 0), 0u) << transcript;
  const std::string refused = "\r\n" + kRefusal + "\r\n" + test::kSecondPrompt;
  EXPECT_NE(transcript.find(refused + "TRANSCRIPT\r\n" + refused + "OUT.BAS\r\n"),
            std::string::npos)
      << transcript;
}

TEST(RunGuards, AnOutputThatAnotherRunWritesIsLeftAlone) {
  const TempDir dir;
  writeFile(dir / "GAME.VZ", smallImage());
  const std::string old(3000, 'o');
  writeFile(dir / "OLD.BAS", old);
  // The test holds the lock that a run converting into the file holds.
  const int held = ::open((dir / "OLD.BAS").c_str(), O_RDONLY);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  const auto refused =
      test::runProgram(test::kelpraBinary(), replies({"GAME.VZ", "old.bas"}), dir.path());
  EXPECT_EQ(refused.exitStatus, 2);
  EXPECT_NE(refused.output.find("File already open in module KELPRA"), std::string::npos)
      << refused.output;
  EXPECT_EQ(readFile(dir / "OLD.BAS"), old);
  ::close(held);
  const auto converted =
      test::runProgram(test::kelpraBinary(), replies({"GAME.VZ", "old.bas"}), dir.path());
  EXPECT_EQ(converted.exitStatus, 0) << converted.output;
  EXPECT_EQ(readFile(dir / "OLD.BAS"), kConverted);
}

// The pid that holds a lock on the file, as the system lists its locks, or 0.
pid_t lockHolder(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return 0;
  std::ifstream locks("/proc/locks");
  std::string line;
  std::ostringstream inode;
  inode << ':' << st.st_ino << ' ';
  while (std::getline(locks, line)) {
    if (line.find("FLOCK") == std::string::npos || line.find(inode.str()) == std::string::npos) {
      continue;
    }
    std::istringstream fields(line);
    std::string field;
    for (int i = 0; i < 5 && fields >> field;) ++i;
    return static_cast<pid_t>(std::stol(field));
  }
  return 0;
}

// Two runs at once on one output: while the first converts (held there by a stop), the
// second is refused and touches nothing; the first then ends its conversion as if alone.
TEST(RunGuards, ASecondRunOnAnOutputBeingWrittenIsRefused) {
  if (!std::ifstream("/proc/locks")) GTEST_SKIP() << "the system does not list its locks";
  const TempDir dir;
  // Sixty-four MiB of zero bytes: a terminator every five bytes, a long conversion.
  {
    const int fd = ::open((dir / "HUGE.VZ").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    const std::string header = test::ProgramImage().bytes();
    ASSERT_EQ(::write(fd, header.data(), header.size()), static_cast<ssize_t>(header.size()));
    ASSERT_EQ(::ftruncate(fd, 64L << 20), 0);
    ::close(fd);
  }
  writeFile(dir / "first", replies({"HUGE.VZ", "OUT.BAS"}));
  const pid_t first = ::fork();
  ASSERT_GE(first, 0);
  if (first == 0) {
    const int in = ::open((dir / "first").c_str(), O_RDONLY);
    const int out = ::open("/dev/null", O_WRONLY);
    if (in < 0 || out < 0 || ::chdir(dir.path().c_str()) != 0) ::_exit(126);
    ::setsid();
    ::dup2(in, STDIN_FILENO);
    ::dup2(out, STDOUT_FILENO);
    ::execl(KELPRA_BINARY, KELPRA_BINARY, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // The first run is stopped as soon as the system shows it holding the output's lock.
  bool stopped = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    if (lockHolder(dir / "OUT.BAS") == first) {
      ::kill(first, SIGSTOP);
      stopped = true;
      break;
    }
    int status = 0;
    if (::waitpid(first, &status, WNOHANG) == first) break;
  }
  if (!stopped) {
    ::kill(first, SIGKILL);
    ::waitpid(first, nullptr, 0);
    GTEST_SKIP() << "the first run ended before it could be seen converting";
  }
  const std::string during = readFile(dir / "OUT.BAS");
  writeFile(dir / "GAME.VZ", smallImage());
  const auto second =
      test::runProgram(test::kelpraBinary(), replies({"GAME.VZ", "out.bas"}), dir.path());
  EXPECT_EQ(readFile(dir / "OUT.BAS").size(), during.size());
  ::kill(first, SIGCONT);
  int status = 0;
  ASSERT_EQ(::waitpid(first, &status, 0), first);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(second.exitStatus, 2);
  EXPECT_NE(second.output.find("File already open in module KELPRA"), std::string::npos)
      << second.output;
  // The output is the first run's whole conversion, as a run alone on it makes it.
  const auto alone =
      test::runProgram(test::kelpraBinary(), replies({"HUGE.VZ", "ALONE.BAS"}), dir.path());
  ASSERT_EQ(alone.exitStatus, 0);
  EXPECT_TRUE(readFile(dir / "OUT.BAS") == readFile(dir / "ALONE.BAS"));
}

// Another program that holds a read lease on the input keeps it: the run asks for no more
// than reading, which breaks no lease.
TEST(RunGuards, AReadLeaseOnTheInputStaysUnbroken) {
  const TempDir dir;
  writeFile(dir / "GAME.VZ", smallImage());
  // A lease break would signal the holder; it is only noted here.
  sigset_t io;
  sigemptyset(&io);
  sigaddset(&io, SIGIO);
  sigset_t before;
  ASSERT_EQ(::sigprocmask(SIG_BLOCK, &io, &before), 0);
  const int leased = ::open((dir / "GAME.VZ").c_str(), O_RDONLY);
  ASSERT_GE(leased, 0);
  if (::fcntl(leased, F_SETLEASE, F_RDLCK) != 0) {
    ::close(leased);
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
    GTEST_SKIP() << "leases cannot be taken here";
  }
  const auto result =
      test::runProgram(test::kelpraBinary(), replies({"GAME.VZ", "OUT.BAS"}), dir.path());
  EXPECT_EQ(result.exitStatus, 0) << result.output;
  EXPECT_EQ(readFile(dir / "OUT.BAS"), kConverted);
  EXPECT_EQ(::fcntl(leased, F_GETLEASE), F_RDLCK);
  sigset_t pending;
  sigpending(&pending);
  EXPECT_FALSE(sigismember(&pending, SIGIO));
  ::close(leased);
  // A pending SIGIO is taken away before the signal is let in again.
  const timespec none{0, 0};
  sigtimedwait(&io, nullptr, &none);
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
}

// In a folder that the running user may search but not list, a name in another case is found
// by trying its spellings; where they are too many to try, the run fails instead of taking
// the name for missing, so that it never reads nothing for a program that is there, nor makes
// a second file beside one it could not see.
TEST(RunGuards, AFolderThatCannotBeListedIsNeverTakenForEmpty) {
  const TempDir dir;
  std::string skip;
  const auto other = test::otherUserIn(dir.path(), skip);
  if (!other) GTEST_SKIP() << skip;
  const uid_t user = other->user;
  const std::string& program = other->program;
  const std::string hidden = dir / "HIDDEN";
  ASSERT_EQ(::mkdir(hidden.c_str(), 0733), 0);
  ASSERT_EQ(::chmod(hidden.c_str(), 0733), 0);
  const std::string old(300, 'o');
  for (const auto& name : {"LongerName.VZ", "ThisNameHasManyLetters.VZ"}) {
    writeFile(hidden + "/" + name, smallImage());
  }
  for (const auto& name : {"LONGERNAME.BAS", "AnOutputWithManyLetters.BAS"}) {
    writeFile(hidden + "/" + name, old);
    ASSERT_EQ(::chmod((hidden + "/" + name).c_str(), 0666), 0);
  }
  const struct {
    const char* what;
    std::string input;
    std::string output;
    int exitStatus;
    std::string said;
  } cases[] = {
      {"both found by their spellings", "HIDDEN/longername.vz", "HIDDEN/longername.bas", 0, ""},
      {"an input with too many letters to spell", "HIDDEN/thisnamehasmanyletters.vz",
       "HIDDEN/NEW.BAS", 2, "Path/File access error"},
      {"an output with too many letters to spell", "HIDDEN/LongerName.VZ",
       "HIDDEN/anoutputwithmanyletters.bas", 2, "Path/File access error"},
  };
  test::RunOptions asUser;
  asUser.user = user;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto result = test::runProgram(program, replies({c.input, c.output}), dir.path(), asUser);
    EXPECT_EQ(result.exitStatus, c.exitStatus) << result.output;
    EXPECT_NE(result.output.find(c.said), std::string::npos) << result.output;
  }
  EXPECT_EQ(readFile(hidden + "/LONGERNAME.BAS"), kConverted);
  EXPECT_EQ(readFile(hidden + "/AnOutputWithManyLetters.BAS"), old);
  EXPECT_EQ(test::filesIn(hidden),
            (std::vector<std::string>{"AnOutputWithManyLetters.BAS", "LONGERNAME.BAS",
                                      "LongerName.VZ", "ThisNameHasManyLetters.VZ"}));
}

}  // namespace
}  // namespace kelpra
