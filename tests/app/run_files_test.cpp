// What a run does to files: it reads the input, and it empties and rewrites the output in
// place or creates it, and it touches no other file, whatever stands beside them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/program_image.h"
#include "tests/support/program_run.h"
#include "tests/support/pty_screen.h"
#include "tests/support/test_files.h"

namespace kelpra {
namespace {

using test::fileExists;
using test::readFile;
using test::smallImage;
using test::TempDir;
using test::writeFile;

const std::string kHeader =
    "0  'Graphics characters are represented by ~ and inverse text is converted to normal\n";
const std::string kConverted = kHeader + std::string(test::kSmallImageText);
const std::string kRefusal = "Output file must differ from the input file";

std::string replies(std::initializer_list<std::string> names) {
  std::string text;
  for (const auto& name : names) text += name + "\r\n";
  return text;
}

std::string linkTarget(const std::string& path) {
  char target[4096];
  const ssize_t size = ::readlink(path.c_str(), target, sizeof target);
  return size < 0 ? "" : std::string(target, static_cast<std::size_t>(size));
}

// The files of a directory before a run, and what each must hold after it.
struct RunCase {
  const char* what;
  std::map<std::string, std::string> files;
  // Symbolic links made before the run, and still links to the same target after it.
  std::map<std::string, std::string> links;
  std::string replies;
  int exitStatus;
  // What the files hold after the run; a file of `files` that is not named here must be
  // byte-identical, and no file that is not named in either may appear.
  std::map<std::string, std::string> after;
  // A text the run's output must hold (the empty text: nothing in particular).
  std::string said;
};

class RunFilesTest : public ::testing::Test {
 protected:
  void check(const RunCase& c) {
    SCOPED_TRACE(c.what);
    const TempDir dir;
    for (const auto& [name, bytes] : c.files) writeFile(dir / name, bytes);
    for (const auto& [name, target] : c.links) {
      ASSERT_EQ(::symlink(target.c_str(), (dir / name).c_str()), 0) << name;
    }
    const auto result = test::runProgram(test::kelpraBinary(), c.replies, dir.path());
    EXPECT_EQ(result.exitStatus, c.exitStatus) << result.output;
    EXPECT_NE(result.output.find(c.said), std::string::npos) << result.output;

    std::map<std::string, std::string> expected = c.files;
    for (const auto& [name, bytes] : c.after) expected[name] = bytes;
    for (const auto& [name, target] : c.links) {
      EXPECT_EQ(linkTarget(dir / name), target) << name << " is no longer the link it was";
    }
    std::vector<std::string> names;
    for (const auto& [name, bytes] : expected) {
      names.push_back(name);
      if (fileExists(dir / name)) {
        EXPECT_EQ(readFile(dir / name), bytes) << name;
      } else {
        ADD_FAILURE() << name << " is gone";
      }
    }
    for (const auto& [name, target] : c.links) {
      if (!expected.count(name)) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(test::filesIn(dir.path()), names);
  }
};

TEST_F(RunFilesTest, OnlyTheInputAndTheOutputAreTouched) {
  const std::string old(20000, 'o');
  const std::string other(20000, 'x');
  const RunCase cases[] = {
      {"the exact match of two case variants is the output",
       {{"in.vz", smallImage()}, {"OUT.BAS", other}, {"out.bas", old}},
       {},
       replies({"in.vz", "out.bas"}),
       0,
       {{"out.bas", kConverted}},
       ""},
      {"the other case variant is found when the exact one is missing",
       {{"in.vz", smallImage()}, {"Out.Bas", old}},
       {},
       replies({"in.vz", "OUT.BAS"}),
       0,
       {{"Out.Bas", kConverted}},
       ""},
      {"two case variants of the input are one file",
       {{"GAME.VZ", smallImage()}, {"game.vz", smallImage() + "x"}},
       {},
       replies({"GAME.VZ", "game.vz", "GAME.BAS"}),
       0,
       {{"GAME.BAS", kConverted}},
       kRefusal},
      {"two case variants of a missing input are one file",
       {{"OUT.BAS", old}},
       {},
       replies({"NEW1.VZ", "new1.vz", "OUT.BAS"}),
       1,
       {{"NEW1.VZ", ""}, {"OUT.BAS", kHeader}},
       kRefusal},
      {"a link as the output: the link stays, its target is rewritten",
       {{"in.vz", smallImage()}, {"target.bas", old}},
       {{"LINK.BAS", "target.bas"}},
       replies({"in.vz", "LINK.BAS"}),
       0,
       {{"target.bas", kConverted}},
       ""},
      {"a link to nothing as the output: its target is created",
       {{"in.vz", smallImage()}},
       {{"LINK.BAS", "made.bas"}},
       replies({"in.vz", "LINK.BAS"}),
       0,
       {{"made.bas", kConverted}},
       ""},
      {"a link to the input as the output is the input",
       {{"in.vz", smallImage()}},
       {{"LINK.BAS", "in.vz"}},
       replies({"in.vz", "LINK.BAS", "out.bas"}),
       0,
       {{"out.bas", kConverted}},
       kRefusal},
      {"an empty input name leaves the output alone",
       {{"OUT.BAS", old}},
       {},
       replies({"", "OUT.BAS"}),
       2,
       {},
       "Bad file name or number"},
      {"a directory as the input leaves the output alone",
       {{"OUT.BAS", old}},
       {{"adir", "/"}},
       replies({"adir", "OUT.BAS"}),
       2,
       {},
       "Path/File access error"},
      {"a missing directory in the input leaves the output alone",
       {{"OUT.BAS", old}},
       {},
       replies({"nowhere/GAME.VZ", "OUT.BAS"}),
       2,
       {},
       "Path not found"},
      {"a rejected input: the output holds the header line alone",
       {{"CODE.VZ", test::ProgramImage(241).line(10, "A").bytes()}, {"CODE.BAS", old}},
       {},
       replies({"CODE.VZ", "CODE.BAS"}),
       1,
       {{"CODE.BAS", kHeader}},
       "IS NOT a .VZ basic format file!!!"},
  };
  for (const auto& c : cases) check(c);
}

TEST_F(RunFilesTest, AFileTheRunningUserMayNotWriteIsLeftAlone) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the program as another user";
  const passwd* nobody = ::getpwnam("nobody");
  if (nobody == nullptr) GTEST_SKIP() << "no user 'nobody' to run the program as";
  const TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  writeFile(dir / "GAME.VZ", smallImage());
  writeFile(dir / "ROOT.BAS", "root's own");
  writeFile(dir / "SHARED.BAS", std::string(300, 's'));
  ASSERT_EQ(::chmod((dir / "GAME.VZ").c_str(), 0644), 0);
  ASSERT_EQ(::chmod((dir / "ROOT.BAS").c_str(), 0644), 0);
  ASSERT_EQ(::chmod((dir / "SHARED.BAS").c_str(), 0666), 0);
  test::RunOptions asNobody;
  asNobody.user = nobody->pw_uid;

  // In a folder the user may write, root's file is still not theirs to replace.
  const auto refused = test::runProgram(test::kelpraBinary(), replies({"GAME.VZ", "ROOT.BAS"}),
                                        dir.path(), asNobody);
  EXPECT_EQ(refused.exitStatus, 2);
  EXPECT_NE(refused.output.find("Path/File access error"), std::string::npos) << refused.output;
  EXPECT_EQ(readFile(dir / "ROOT.BAS"), "root's own");
  // A file they may write is rewritten and stays root's.
  const auto rewritten = test::runProgram(test::kelpraBinary(), replies({"GAME.VZ", "SHARED.BAS"}),
                                          dir.path(), asNobody);
  EXPECT_EQ(rewritten.exitStatus, 0) << rewritten.output;
  EXPECT_EQ(readFile(dir / "SHARED.BAS"), kConverted);
  struct stat st;
  ASSERT_EQ(::stat((dir / "SHARED.BAS").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 0u);
  EXPECT_EQ(st.st_mode & 07777, 0666u);
}

// True once the file refuses to be opened for writing because it runs. Opening it for
// writing and closing it again changes nothing in it.
bool refusesWriting(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY);
  if (fd >= 0) ::close(fd);
  return fd < 0 && errno == ETXTBSY;
}

TEST_F(RunFilesTest, ABusyProgramIsReadAsTheInputAndLeftAloneAsTheOutput) {
  const TempDir dir;
  const std::string busy = dir / "BUSY.VZ";
  writeFile(busy, readFile("/bin/sleep"));
  ASSERT_EQ(::chmod(busy.c_str(), 0755), 0);
  writeFile(dir / "GAME.VZ", smallImage());
  const pid_t sleeper = ::fork();
  if (sleeper == 0) {
    ::execl(busy.c_str(), "BUSY.VZ", "30", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  for (int i = 0; i < 500 && !refusesWriting(busy); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const bool refuses = refusesWriting(busy);
  const auto input =
      test::runProgram(test::kelpraBinary(), replies({"BUSY.VZ", "OUT.BAS"}), dir.path());
  const auto output =
      test::runProgram(test::kelpraBinary(), replies({"GAME.VZ", "BUSY.VZ"}), dir.path());
  ::kill(sleeper, SIGKILL);
  ::waitpid(sleeper, nullptr, 0);
  if (!refuses) GTEST_SKIP() << "this system lets a running program's file be written";

  EXPECT_EQ(input.exitStatus, 1) << input.output;
  EXPECT_NE(input.output.find("BUSY.VZ IS NOT a .VZ basic format file!!!"), std::string::npos)
      << input.output;
  EXPECT_EQ(readFile(dir / "OUT.BAS"), kHeader);
  EXPECT_EQ(output.exitStatus, 2) << output.output;
  EXPECT_NE(output.output.find("Permission denied"), std::string::npos) << output.output;
  EXPECT_EQ(readFile(busy), readFile("/bin/sleep"));
}

TEST_F(RunFilesTest, WithStandardOutputClosedTheFilesAreStillRight) {
  const TempDir dir;
  writeFile(dir / "GAME.VZ", smallImage());
  test::RunOptions closed;
  closed.outputClosed = true;
  const auto result =
      test::runProgram(test::kelpraBinary(), replies({"GAME.VZ", "GAME.BAS"}), dir.path(), closed);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(readFile(dir / "GAME.VZ"), smallImage());
  EXPECT_EQ(readFile(dir / "GAME.BAS"), kConverted);
}

TEST_F(RunFilesTest, AnInputOnAReadOnlyFileSystemIsOpenedForReading) {
  const TempDir dir;
  const std::string medium = dir / "medium";
  ASSERT_EQ(::mkdir(medium.c_str(), 0755), 0);
  if (::mount("kelpra-test", medium.c_str(), "tmpfs", 0, nullptr) != 0) {
    GTEST_SKIP() << "mounting a file system is not permitted here";
  }
  writeFile(medium + "/GAME.VZ", smallImage());
  const bool readOnly =
      ::mount(nullptr, medium.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  if (readOnly) {
    const auto result =
        test::runProgram(test::kelpraBinary(), replies({"medium/GAME.VZ", "GAME.BAS"}), dir.path());
    EXPECT_EQ(result.exitStatus, 0) << result.output;
    EXPECT_EQ(readFile(dir / "GAME.BAS"), kConverted);
    // And as the output it is refused as a write-protected medium, and left alone.
    const auto refused =
        test::runProgram(test::kelpraBinary(), replies({"GAME.BAS", "medium/GAME.VZ"}), dir.path());
    EXPECT_EQ(refused.exitStatus, 2);
    EXPECT_NE(refused.output.find("Permission denied"), std::string::npos) << refused.output;
    EXPECT_EQ(readFile(medium + "/GAME.VZ"), smallImage());
  }
  ASSERT_EQ(::umount(medium.c_str()), 0);
  if (!readOnly) GTEST_SKIP() << "remounting the file system read-only is not permitted here";
}

TEST_F(RunFilesTest, ATerminatingSignalEndsALongConversionAtOnce) {
  const TempDir dir;
  // A sparse gigabyte of zero bytes: a terminator every five bytes, seconds of work.
  {
    const int fd = ::open((dir / "HUGE.VZ").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    const std::string header = test::ProgramImage().bytes();
    ASSERT_EQ(::write(fd, header.data(), header.size()), static_cast<ssize_t>(header.size()));
    ASSERT_EQ(::ftruncate(fd, 1L << 30), 0);
    ::close(fd);
  }
  test::PtyScreen screen(test::kelpraBinary(), dir.path());
  ASSERT_TRUE(screen.waitForText("Name of .VZ file to convert? "));
  screen.type("HUGE.VZ\rHUGE.BAS\r");
  struct stat st {};
  ASSERT_TRUE(screen.waitUntil(
      [&] { return ::stat((dir / "HUGE.BAS").c_str(), &st) == 0 && st.st_size > (1 << 20); },
      10000));
  screen.sendSignal(SIGTERM);
  EXPECT_EQ(screen.waitForExit(2000), -1);
  EXPECT_EQ(screen.endSignal(), SIGTERM);
  EXPECT_TRUE(test::sameSettings(screen.settings(), screen.settingsBefore()));
  ASSERT_EQ(::stat((dir / "HUGE.BAS").c_str(), &st), 0);
  EXPECT_LT(st.st_size, 600L << 20);
}

}  // namespace
}  // namespace kelpra
