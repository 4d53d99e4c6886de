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

#include "tests/support/child_process.h"
#include "tests/support/dialogue_texts.h"
#include "tests/support/program_image.h"
#include "tests/support/program_run.h"
#include "tests/support/pty_screen.h"
#include "tests/support/test_files.h"

namespace kelpra {
namespace {

using test::fileExists;
using test::kConverted;
using test::kHeader;
using test::kRefusal;
using test::readFile;
using test::replies;
using test::smallImage;
using test::TempDir;
using test::writeFile;

// Gives "" when the path is missing or is not a link, so a link that was replaced by a file no
// longer equals its target. readlink puts no null at the end, hence the string is built from the
// size.
std::string linkTarget(const std::string& path) {
  char target[4096];
  const ssize_t size = ::readlink(path.c_str(), target, sizeof target);
  return size < 0 ? "" : std::string(target, static_cast<std::size_t>(size));
}

// The files of a directory before a run, and what each must hold after it.
struct RunCase {
  const char* what;
  // Name to bytes, written before the run. Names that differ only in case are separate entries and
  // need a file system that keeps them apart.
  std::map<std::string, std::string> files;
  // Symbolic links made before the run, and still links to the same target after it.
  std::map<std::string, std::string> links;
  // All the replies as one input text, line ends included, in the order of the questions. A
  // refused output name takes one more reply.
  std::string replies;
  // In these cases 0 is a conversion, 1 an input that was rejected and 2 a failure that was
  // reported.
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
    // A directory for each case and not for each test, so that the listing at the end holds the
    // names of this case alone.
    const TempDir dir;
    for (const auto& [name, bytes] : c.files) writeFile(dir / name, bytes);
    for (const auto& [name, target] : c.links) {
      // symlink does not look at its target, so links to nothing can be made here. A failure
      // leaves this function only, and the caller goes on with the next case.
      ASSERT_EQ(::symlink(target.c_str(), (dir / name).c_str()), 0) << name;
    }
    const auto result = test::runProgram(test::kelpraBinary(), c.replies, dir.path());
    EXPECT_EQ(result.exitStatus, c.exitStatus) << result.output;
    // An empty text is found at position 0, so a case without one passes.
    EXPECT_NE(result.output.find(c.said), std::string::npos) << result.output;

    // The expectation starts as the state before the run, and the entries of after replace or add
    // to it. With OUT.BAS and out.bas present and only out.bas in after, OUT.BAS must keep its old
    // bytes.
    std::map<std::string, std::string> expected = c.files;
    for (const auto& [name, bytes] : c.after) expected[name] = bytes;
    for (const auto& [name, target] : c.links) {
      EXPECT_EQ(linkTarget(dir / name), target) << name << " is no longer the link it was";
    }
    std::vector<std::string> names;
    for (const auto& [name, bytes] : expected) {
      names.push_back(name);
      // Asked before reading, so that a file that vanished is reported by name and the loop goes
      // on with the others.
      if (fileExists(dir / name)) {
        EXPECT_EQ(readFile(dir / name), bytes) << name;
      } else {
        ADD_FAILURE() << name << " is gone";
      }
    }
    for (const auto& [name, target] : c.links) {
      // The listing contains the links as well, so their names belong to the expected ones. A name
      // already there is not added twice.
      if (!expected.count(name)) names.push_back(name);
    }
    // The map gave its names in order, but the links were put behind them: in.vz, target.bas,
    // LINK.BAS becomes LINK.BAS, in.vz, target.bas.
    std::sort(names.begin(), names.end());
    // Comparing the whole listing catches a file that should not be there, such as made.vz created
    // through a dangling input link.
    EXPECT_EQ(test::filesIn(dir.path()), names);
  }
};

TEST_F(RunFilesTest, OnlyTheInputAndTheOutputAreTouched) {
  // Longer than the converted text, so a rewrite that did not shorten the file would leave a tail
  // of these letters. The second text differs, so a mix-up of the two case variants would show.
  const std::string old(20000, 'o');
  const std::string other(20000, 'x');
  // The order in each case is title, files, links, replies, status, files after the run and text
  // to find. Where GAME.VZ and game.vz both exist with different bytes, the second is still
  // refused as the output: names that differ only in case count as one file, whatever is on the
  // disk. The directory used as an input is a link to "/", since files can only describe plain
  // files.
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
      {"two case variants of a missing input are one file, and none is made",
       {{"OUT.BAS", old}},
       {},
       replies({"NEW1.VZ", "new1.vz", "OUT.BAS"}),
       1,
       {},
       kRefusal},
      {"a missing input makes no file and leaves the output alone",
       {{"OUT.BAS", old}},
       {},
       replies({"MISSING.VZ", "OUT.BAS"}),
       1,
       {},
       "MISSING.VZ IS NOT a .VZ basic format file!!!"},
      {"a missing input and a new output: no file at all",
       {},
       {},
       replies({"MISSING.VZ", "NEW.BAS"}),
       1,
       {},
       "MISSING.VZ IS NOT a .VZ basic format file!!!"},
      {"the names swapped: the text as the input leaves the image alone",
       {{"GAME.VZ", smallImage()}, {"GAME.BAS", kConverted}},
       {},
       replies({"GAME.BAS", "GAME.VZ"}),
       1,
       {},
       "GAME.BAS IS NOT a .VZ basic format file!!!"},
      {"a file that reports no length is empty, whatever it reads",
       {{"OUT.BAS", old}},
       {},
       replies({"/proc/self/status", "OUT.BAS"}),
       1,
       {},
       "/proc/self/status IS NOT a .VZ basic format file!!!"},
      {"an empty input leaves the output alone",
       {{"EMPTY.VZ", ""}, {"OUT.BAS", old}},
       {},
       replies({"EMPTY.VZ", "OUT.BAS"}),
       1,
       {},
       "EMPTY.VZ IS NOT a .VZ basic format file!!!"},
      {"a link to nothing as the input makes no file",
       {{"OUT.BAS", old}},
       {{"LINK.VZ", "made.vz"}},
       replies({"LINK.VZ", "OUT.BAS"}),
       1,
       {},
       "LINK.VZ IS NOT a .VZ basic format file!!!"},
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
      {"a link to nothing in a missing folder as the output: the folder is not found",
       {{"in.vz", smallImage()}},
       {{"LINK.BAS", "nodir/made.bas"}},
       replies({"in.vz", "LINK.BAS"}),
       2,
       {},
       "Path not found"},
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
      {"a rejected input leaves the output as it was",
       {{"CODE.VZ", test::ProgramImage(241).line(10, "A").bytes()}, {"CODE.BAS", old}},
       {},
       replies({"CODE.VZ", "CODE.BAS"}),
       1,
       {},
       "IS NOT a .VZ basic format file!!!"},
  };
  for (const auto& c : cases) check(c);
}

TEST_F(RunFilesTest, WhatTheRunningUserMayReadAndWrite) {
  const TempDir dir;
  std::string skip;
  const auto other = test::otherUserIn(dir.path(), skip);
  // Without another user to run as there is nothing to check, and the helper has filled in the
  // reason.
  if (!other) GTEST_SKIP() << skip;
  const uid_t user = other->user;
  const std::string& program = other->program;

  // The mode is set by chmod after the file is written, so the umask has no say in it, and after
  // the chown, which may clear mode bits. An assertion that fails in here leaves the lambda only.
  const auto make = [&](const std::string& name, std::string_view bytes, uid_t owner, gid_t group,
                        mode_t mode) {
    writeFile(dir / name, bytes);
    ASSERT_EQ(::chown((dir / name).c_str(), owner, group), 0);
    ASSERT_EQ(::chmod((dir / name).c_str(), mode), 0);
  };
  make("GAME.VZ", smallImage(), 0, 0, 0644);
  const std::string old(300, 'o');
  const struct {
    const char* what;
    std::string input;
    std::string output;
    // Owner, group and mode belong to the output as it stands before the run; both inputs are made
    // outside the loop.
    uid_t owner;
    gid_t group;
    mode_t mode;
    int exitStatus;
    std::string said;
  } cases[] = {
      {"root's file in a folder they may write is not theirs to replace", "GAME.VZ", "ROOT.BAS", 0,
       0, 0644, 2, "Path/File access error"},
      {"a file anyone may write is rewritten and stays root's", "GAME.VZ", "SHARED.BAS", 0, 0, 0666,
       0, ""},
      {"their own file that they may only write", "GAME.VZ", "THEIRS.BAS", user, user, 0200, 0, ""},
      {"root's file that their group may only write", "GAME.VZ", "GROUP.BAS", 0, user, 0020, 0, ""},
      {"an input they may write but not read leaves the output alone", "SECRET.VZ", "OUT.BAS", user,
       user, 0600, 2, "Path/File access error"},
  };
  // Mode 0200 lets the owner write and not read. As the user owns the file, the group and other
  // bits do not count.
  make("SECRET.VZ", smallImage(), user, user, 0200);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    make(c.output, old, c.owner, c.group, c.mode);
    test::RunOptions asUser;
    // Only the program runs as the other user. The test keeps its own rights and can read files
    // such as THEIRS.BAS, whose mode lets nobody read.
    asUser.user = user;
    const auto result = test::runProgram(program, replies({c.input, c.output}), dir.path(), asUser);
    EXPECT_EQ(result.exitStatus, c.exitStatus) << result.output;
    EXPECT_NE(result.output.find(c.said), std::string::npos) << result.output;
    // A refused run must leave the 300 old letters in full: the output may not be emptied before
    // the failure is known, not even when the input is what cannot be read.
    EXPECT_EQ(readFile(dir / c.output), c.exitStatus == 0 ? kConverted : old);
    struct stat st;
    ASSERT_EQ(::stat((dir / c.output).c_str(), &st), 0);
    // Owner and group stay as they were, root's in the shared and the group case. A file made anew
    // by the user would belong to the user.
    EXPECT_EQ(st.st_uid, c.owner);
    EXPECT_EQ(st.st_gid, c.group);
  }
  EXPECT_EQ(readFile(dir / "SECRET.VZ"), smallImage());
  EXPECT_EQ(readFile(dir / "GAME.VZ"), smallImage());
}

TEST_F(RunFilesTest, RootRewritesAFileWithAnyWriteBitAndNoOtherOne) {
  // The kernel lets root write whatever the mode says, so the refusals expected below can only
  // come from the program looking at the mode itself.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  const TempDir dir;
  writeFile(dir / "GAME.VZ", smallImage());
  const std::string old(300, 'o');
  // The first three modes have one write bit each, for the group, the group and the others; the
  // last two have none.
  for (const mode_t mode : {0464, 0060, 0002, 0444, 0000}) {
    writeFile(dir / "OUT.BAS", old);
    ASSERT_EQ(::chmod((dir / "OUT.BAS").c_str(), mode), 0);
    const auto result =
        test::runProgram(test::kelpraBinary(), replies({"GAME.VZ", "OUT.BAS"}), dir.path());
    // Any of the three write bits is enough: 0464 & 0222 is 0020, so that file is rewritten, while
    // 0444 & 0222 is 0 and the run ends with status 2.
    const bool writable = (mode & 0222) != 0;
    EXPECT_EQ(result.exitStatus, writable ? 0 : 2) << std::oct << mode;
    EXPECT_EQ(readFile(dir / "OUT.BAS"), writable ? kConverted : old) << std::oct << mode;
    // Removed so that the next mode is tried on a new file.
    ASSERT_EQ(::unlink((dir / "OUT.BAS").c_str()), 0);
  }
}

// Case variants made in either order, so that on any file system one of the two directories
// lists them out of byte order: the name typed in a third case finds the first in byte order.
TEST_F(RunFilesTest, ACaseVariantIsFoundWhateverOrderTheDirectoryListsThem) {
  const TempDir dir;
  const std::string medium = dir / "medium";
  ASSERT_EQ(::mkdir(medium.c_str(), 0755), 0);
  // A tmpfs where it may be mounted: it lists its entries in an order of their making.
  const bool mounted = ::mount("kelpra-test", medium.c_str(), "tmpfs", 0, nullptr) == 0;
  // Another program text than the small image, so the converted output tells which of the two
  // variants was read.
  const std::string other = test::ProgramImage().line(20, "LOWER").endLink().bytes();
  for (const bool upperFirst : {false, true}) {
    const std::string folder = medium + (upperFirst ? "/upper-first" : "/lower-first");
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    // The same two files in both passes, with only the order of their making turned round.
    if (upperFirst) writeFile(folder + "/GAME.VZ", smallImage());
    writeFile(folder + "/game.vz", other);
    if (!upperFirst) writeFile(folder + "/GAME.VZ", smallImage());
    const auto result =
        test::runProgram(test::kelpraBinary(), replies({"Game.vz", "OUT.BAS"}), folder);
    EXPECT_EQ(result.exitStatus, 0) << upperFirst;
    // Neither name equals Game.vz exactly. GAME.VZ comes first in byte order, as 'G' is 71 and 'g'
    // is 103, so its text is expected in both folders.
    EXPECT_EQ(readFile(folder + "/OUT.BAS"), kConverted) << upperFirst;
  }
  // A mount does not go away with the test, so it is undone here.
  if (mounted) {
    ASSERT_EQ(::umount(medium.c_str()), 0);
  }
}

// True once the file refuses to be opened for writing because it runs. Opening it for
// writing and closing it again changes nothing in it.
bool refusesWriting(const std::string& path) {
  // Neither O_CREAT nor O_TRUNC is given, so a missing file is not made and the bytes of an
  // existing one stay.
  const int fd = ::open(path.c_str(), O_WRONLY);
  if (fd >= 0) ::close(fd);
  // errno is looked at only when open failed, and in that case no close has come between to change
  // it.
  return fd < 0 && errno == ETXTBSY;
}

TEST_F(RunFilesTest, ABusyProgramIsReadAsTheInputAndLeftAloneAsTheOutput) {
  const TempDir dir;
  const std::string busy = dir / "BUSY.VZ";
  // A copy of a real executable, so that it can be run under a name that the program then gets as
  // input and as output.
  writeFile(busy, readFile("/bin/sleep"));
  ASSERT_EQ(::chmod(busy.c_str(), 0755), 0);
  writeFile(dir / "GAME.VZ", smallImage());
  const pid_t sleeper = ::fork();
  if (sleeper == 0) {
    ::execl(busy.c_str(), "BUSY.VZ", "30", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // fork returns before the child has reached exec, and the file is busy only from then on. The
  // wait is at most 500 times 10 ms, about five seconds.
  for (int i = 0; i < 500 && !refusesWriting(busy); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const bool refuses = refusesWriting(busy);
  // Both runs happen while the sleeper is alive, since the file can be written again once it has
  // ended. The results are judged after that.
  const auto input =
      test::runProgram(test::kelpraBinary(), replies({"BUSY.VZ", "OUT.BAS"}), dir.path());
  const auto output =
      test::runProgram(test::kelpraBinary(), replies({"GAME.VZ", "BUSY.VZ"}), dir.path());
  ::kill(sleeper, SIGKILL);
  ::waitpid(sleeper, nullptr, 0);
  // Skipped only now, when the sleeper has been ended and waited for, because GTEST_SKIP returns
  // from the test.
  if (!refuses) GTEST_SKIP() << "this system lets a running program's file be written";

  // Status 1 and not 2: a running file can be opened and read, and it is turned down for its
  // contents.
  EXPECT_EQ(input.exitStatus, 1) << input.output;
  EXPECT_NE(input.output.find("BUSY.VZ IS NOT a .VZ basic format file!!!"), std::string::npos)
      << input.output;
  EXPECT_FALSE(fileExists(dir / "OUT.BAS"));
  EXPECT_EQ(output.exitStatus, 2) << output.output;
  EXPECT_NE(output.output.find("Permission denied"), std::string::npos) << output.output;
  EXPECT_EQ(readFile(busy), readFile("/bin/sleep"));
}

TEST_F(RunFilesTest, WithStandardOutputClosedTheFilesAreStillRight) {
  const TempDir dir;
  writeFile(dir / "GAME.VZ", smallImage());
  test::RunOptions closed;
  // The dialogue has nowhere to go in this run, so the test looks at the status and the files and
  // not at a transcript.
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
  // Nothing is mounted when this fails, so the test can return here without an unmount.
  if (::mount("kelpra-test", medium.c_str(), "tmpfs", 0, nullptr) != 0) {
    GTEST_SKIP() << "mounting a file system is not permitted here";
  }
  writeFile(medium + "/GAME.VZ", smallImage());
  // The image was written while the file system still took writes; only then is it made read-only.
  const bool readOnly =
      ::mount(nullptr, medium.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  if (readOnly) {
    // The input lies on the read-only medium and the output beside it in the ordinary directory,
    // so the run succeeds only if the input is opened without asking to write.
    const auto result =
        test::runProgram(test::kelpraBinary(), replies({"medium/GAME.VZ", "GAME.BAS"}), dir.path());
    EXPECT_EQ(result.exitStatus, 0) << result.output;
    EXPECT_EQ(readFile(dir / "GAME.BAS"), kConverted);
    // And as the output it is refused as a write-protected medium, and left alone.
    writeFile(dir / "OTHER.VZ", smallImage());
    const auto refused =
        test::runProgram(test::kelpraBinary(), replies({"OTHER.VZ", "medium/GAME.VZ"}), dir.path());
    EXPECT_EQ(refused.exitStatus, 2);
    EXPECT_NE(refused.output.find("Permission denied"), std::string::npos) << refused.output;
    EXPECT_EQ(readFile(medium + "/GAME.VZ"), smallImage());
  }
  // Before the skip below, which returns from the test and would leave the file system mounted.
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
    // ftruncate lengthens the file to 2^30 = 1,073,741,824 bytes without writing them. The added
    // part reads as zeros, so at five bytes for each terminator there are over 200 million of
    // them.
    ASSERT_EQ(::ftruncate(fd, 1L << 30), 0);
    ::close(fd);
  }
  test::PtyScreen screen(test::kelpraBinary(), dir.path());
  ASSERT_TRUE(screen.waitForText("Name of .VZ file to convert? "));
  screen.type("HUGE.VZ\rHUGE.BAS\r");
  struct stat st {};
  // Waits up to ten seconds for the output to pass 1 MiB. The signal then meets a conversion under
  // way and not a question that waits.
  ASSERT_TRUE(screen.waitUntil(
      [&] { return ::stat((dir / "HUGE.BAS").c_str(), &st) == 0 && st.st_size > (1 << 20); },
      10000));
  screen.sendSignal(SIGTERM);
  // -1 means there was no exit status within the two seconds. That alone does not show an end, so
  // the next check asks which signal ended the program.
  EXPECT_EQ(screen.waitForExit(2000), -1);
  EXPECT_EQ(screen.endSignal(), SIGTERM);
  // The terminal has the settings it had before the run, although the program was ended by a
  // signal.
  EXPECT_TRUE(test::sameSettings(screen.settings(), screen.settingsBefore()));
  ASSERT_EQ(::stat((dir / "HUGE.BAS").c_str(), &st), 0);
  EXPECT_LT(st.st_size, 600L << 20);
}

}  // namespace
}  // namespace kelpra
