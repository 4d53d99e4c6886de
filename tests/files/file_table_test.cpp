/*
 * Drives the file table from name to closed file: a name is resolved, the result is opened to read
 * or opened emptied, and the ByteFile that comes back reads and writes by offset until it is
 * closed. One fixture works on the real file system in a temporary directory, with a child process
 * for tests that change the user or the resource limits. The other uses a file system in memory,
 * where a chosen call can be made to fail. Failures are compared as numbers, with kNoFailure for a
 * step that raises none.
 */
#include "files/file_table.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>

#include "core/failure_table.h"
#include "files/posix_file_system.h"
#include "tests/support/child_process.h"
#include "tests/support/failure_matchers.h"
#include "tests/support/in_temp_dir.h"
#include "tests/support/memory_file_system.h"
#include "tests/support/test_files.h"

namespace kelpra {
namespace {

using namespace failures;
using test::failureOf;
using test::fileExists;
using test::inChild;
using test::kNoFailure;
using test::MemoryFileSystem;
using test::readFile;
using test::writeFile;

// The descriptors this process holds open.
int openDescriptors() {
  // Names starting with a period are skipped, which leaves out "." and "..". With descriptors 0, 1
  // and 2 open, the listing shows a fourth for itself, so 4 - 1 gives 3.
  int count = 0;
  if (DIR* dir = ::opendir("/proc/self/fd")) {
    while (const dirent* entry = ::readdir(dir)) count += entry->d_name[0] != '.';
    ::closedir(dir);
  }
  return count - 1;  // the listing's own
}

// The bytes of an open file from its start, as many as asked.
std::string bytesOf(const ByteFile& file, std::size_t size) {
  // Filled with '?' first, so that a byte the read failed to set shows up in the comparison
  // instead of passing for a zero.
  std::string bytes(size, '?');
  file.readAt(0, bytes);
  return bytes;
}

// The file table on this machine's file system, in a directory of the test's own.
class FileTableTest : public test::InTempDir {
 protected:
  // Empty when the name leads to no file; other obstacles are raised as failures.
  std::optional<ByteFile> toRead(std::string_view name) {
    return files_.openToRead(files_.resolve(name));
  }
  // Returns a file outright, since a missing one is created.
  ByteFile emptied(std::string_view name) { return files_.openEmptied(files_.resolve(name)); }

  // Must stay ahead of files_, which is built on it and, as the later member, is destroyed first.
  PosixFileSystem fs_;
  FileTable files_{fs_};
};

TEST_F(FileTableTest, OpeningRefusesTheNamesAndThingsItCannotTakeAndKeepsNothingOpen) {
  writeFile("plain.txt", "x");
  ASSERT_EQ(::mkdir("adir", 0755), 0);
  ASSERT_EQ(::mkfifo("fifo", 0644), 0);
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path is relative, so the socket appears in the test's own directory.
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", "sock");
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // A link to itself never reaches a file, so following it ends in a system error.
  ASSERT_EQ(::symlink("loop", "loop"), 0);

  // The literal with \x01 is split in two because a hex escape swallows the hex digits after it,
  // and b is one. The name of 300 characters is longer than the usual limit of 255 for one
  // component.
  const struct {
    std::string name;
    int failure;
  } cases[] = {
      {"", kBadFileNameOrNumber},
      {"a\x01"
       "b.vz",
       kBadFileName},
      {"tab\tname", kBadFileName},
      {"*.vz", kBadFileName},
      {"adir/ga?e.vz", kBadFileName},
      {std::string(300, 'n'), kBadFileName},
      {"missing/x.vz", kPathNotFound},
      {"plain.txt/x.vz", kPathNotFound},
      {"adir", kPathFileAccessError},
      {"adir/", kPathFileAccessError},
      {"loop", kPathFileAccessError},
      {"/dev/null", kBadFileMode},
      {"fifo", kBadFileMode},
      {"sock", kBadFileMode},
  };
  // Counted after the socket was opened, so that its descriptor is in both counts and only leaks
  // from the refused opens can make them differ.
  const int before = openDescriptors();
  for (const auto& c : cases) {
    EXPECT_EQ(failureOf([&] { toRead(c.name); }), c.failure) << c.name;
    EXPECT_EQ(failureOf([&] { emptied(c.name); }), c.failure) << c.name;
  }
  EXPECT_EQ(openDescriptors(), before);
  ::close(sock);
}

TEST_F(FileTableTest, OrdinaryCharactersAndSeveralPeriodsAreNotRefused) {
  for (const std::string name : {"Title (1984)(Publisher, A)[a].vz", "PROG_v2.1.VZ", "A.B.VZ",
                                 "A+B.VZ", "q\"u;o:t<e=d>|.vz", " blank "}) {
    // Each file holds its own name as its content, so a name that led to the wrong file would be
    // caught by the read below. The output stays open meanwhile: opening a file to read is allowed
    // while it is being written.
    EXPECT_EQ(failureOf([&] { emptied(name).writeAt(0, name); }), kNoFailure) << name;
    const auto file = toRead(name);
    ASSERT_TRUE(file) << name;
    EXPECT_EQ(bytesOf(*file, name.size()), name);
  }
  files_.closeAll();
}

TEST_F(FileTableTest, NamesAreFoundWithoutRegardToCase) {
  ASSERT_EQ(::mkdir("Sub", 0755), 0);
  writeFile("Sub/Game.VZ", "game");
  writeFile("a.vz", "lower");
  writeFile("A.VZ", "upper");
  // "a.VZ" matches neither file exactly, and 'A' (0x41) sorts before 'a' (0x61), so it must find
  // "A.VZ".
  const struct {
    std::string name;
    std::string content;
  } cases[] = {
      {"SUB/GAME.vz", "game"}, {"sub/game.VZ", "game"}, {"a.vz", "lower"},  // an exact match wins
      {"A.VZ", "upper"},       {"a.VZ", "upper"},  // else the first in byte order
  };
  for (const auto& c : cases) {
    const auto file = toRead(c.name);
    ASSERT_TRUE(file) << c.name;
    EXPECT_EQ(bytesOf(*file, c.content.size()), c.content) << c.name;
    files_.close(*file);
  }
  // A new file keeps its last component as typed, in the directory as found.
  files_.close(emptied("SUB/New.Bas"));
  EXPECT_TRUE(fileExists("Sub/New.Bas"));
}

TEST_F(FileTableTest, ReadingOpensWhatIsThereAndCreatesNothing) {
  // A missing input is an empty result, not a failure.
  EXPECT_FALSE(toRead("new.vz"));
  ASSERT_EQ(::symlink("made.vz", "dangling.vz"), 0);
  EXPECT_FALSE(toRead("dangling.vz"));
  // The link is the sole entry left, which shows that neither "new.vz" nor the link's target was
  // created.
  EXPECT_EQ(test::filesIn(dir_.path()), std::vector<std::string>{"dangling.vz"});

  writeFile("old.vz", "keep these bytes");
  files_.close(*toRead("old.vz"));
  EXPECT_EQ(readFile("old.vz"), "keep these bytes");
}

TEST_F(FileTableTest, EmptyingKeepsTheFileItsLinksOwnerAndMode) {
  writeFile("keep.bas", "old text");
  ASSERT_EQ(::chmod("keep.bas", 0640), 0);
  // A second hard link to the same file. If emptying replaced the file with a new one, this name
  // would still show the old text.
  ASSERT_EQ(::link("keep.bas", "keep-link"), 0);
  writeFile("target.bas", "old target");
  ASSERT_EQ(::symlink("target.bas", "soft.bas"), 0);
  ASSERT_EQ(::symlink("made.bas", "dangling.bas"), 0);

  const ByteFile kept = emptied("KEEP.BAS");
  // The old text was 8 bytes long, so a length of 0 shows that opening has already cut the file.
  EXPECT_EQ(kept.length(), 0);
  kept.writeAt(0, "new");
  EXPECT_EQ(readFile("keep-link"), "new");
  struct stat st;
  ASSERT_EQ(::stat("keep.bas", &st), 0);
  // The mask drops the file type bits and leaves the permission bits, which must be the 0640 set
  // above.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(st.st_nlink, 2u);

  emptied("soft.bas").writeAt(0, "through the link");
  EXPECT_EQ(readFile("target.bas"), "through the link");
  // Uses lstat because stat would follow the link and describe its target, hiding whether the link
  // itself survived.
  ASSERT_EQ(::lstat("soft.bas", &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));

  // Emptying through a link to nothing creates the target, unlike reading, which finds no file
  // there.
  emptied("dangling.bas");
  EXPECT_EQ(readFile("made.bas"), "");
  EXPECT_FALSE(fileExists("DANGLING.BAS"));
  files_.closeAll();
}

TEST_F(FileTableTest, EmptyingRefusesAndLeavesAloneWhatItMustNotTouch) {
  writeFile("locked.bas", "locked");
  ASSERT_EQ(::chmod("locked.bas", 0444), 0);
  writeFile("open.vz", "the input");
  const ByteFile input = *toRead("open.vz");
  // Leads to the open input under another name, so a check that compared names alone would miss it
  // and empty the input.
  ASSERT_EQ(::symlink("open.vz", "to-open.bas"), 0);
  const struct {
    std::string name;
    int failure;
  } cases[] = {
      {"locked.bas", kPathFileAccessError},
      {"open.vz", kFileAlreadyOpen},
      {"OPEN.VZ", kFileAlreadyOpen},
      {"to-open.bas", kFileAlreadyOpen},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(failureOf([&] { emptied(c.name); }), c.failure) << c.name;
  }
  // The refusal has to come before any cut, so both contents must be intact afterwards, also when
  // read through the input that was open all along.
  EXPECT_EQ(readFile("locked.bas"), "locked");
  EXPECT_EQ(readFile("open.vz"), "the input");
  EXPECT_EQ(bytesOf(input, 9), "the input");
  files_.close(input);
}

TEST_F(FileTableTest, RootMayWriteWhereAnyWriteBitIsSet) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  // Each mode has at least one write bit, though not always the owner's: 0464 and 0060 give it to
  // the group. Mode 0444, with none, is refused in other tests.
  for (const unsigned mode : {0464u, 0060u, 0020u, 0200u}) {
    writeFile("out.bas", "old");
    ASSERT_EQ(::chmod("out.bas", mode), 0);
    EXPECT_EQ(failureOf([&] { files_.close(emptied("out.bas")); }), kNoFailure) << mode;
    EXPECT_EQ(readFile("out.bas"), "") << mode;
    // Removed so that the next round creates the file anew and does not start from this round's
    // mode.
    ASSERT_EQ(::unlink("out.bas"), 0);
  }
}

TEST_F(FileTableTest, WhatAnotherUserMayReadAndWrite) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  // The other user has to create files in this directory, which root made.
  ASSERT_EQ(::chmod(".", 0777), 0);
  writeFile("root.vz", "root's own");
  ASSERT_EQ(::chmod("root.vz", 0644), 0);
  writeFile("group.bas", "the group may write");
  ASSERT_EQ(::chown("group.bas", 0, 65534), 0);
  ASSERT_EQ(::chmod("group.bas", 0020), 0);
  // Runs in a child because giving up root cannot be undone, and the later tests need the original
  // user. The body returns true for success, which arrives here as 0.
  EXPECT_EQ(
      inChild([] {
        // The group goes first: once the user is no longer root, the process may not switch to an
        // arbitrary group.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) return false;
        // Their own files: one they may only write, as the output and as the input.
        writeFile("theirs.bas", "old");
        writeFile("theirs.vz", "unreadable");
        if (::chmod("theirs.bas", 0200) != 0 || ::chmod("theirs.vz", 0200) != 0) return false;
        PosixFileSystem fs;
        FileTable files(fs);
        const auto root = files.openToRead(files.resolve("root.vz"));
        // Mode 0644 lets this user read root's file but not write it, so the open succeeds and the
        // failure comes only with the write.
        const bool readOnly = root && bytesOf(*root, 10) == "root's own" &&
                              failureOf([&] { root->writeAt(0, "x"); }) == kPathFileAccessError;
        // Without this the next open would meet a file that is still in the table and fail as
        // already open instead of on its permissions.
        files.closeAll();
        const int rootAsOutput = failureOf([&] { files.openEmptied(files.resolve("root.vz")); });
        const int unreadable = failureOf([&] { files.openToRead(files.resolve("theirs.vz")); });
        const ByteFile writeOnly = files.openEmptied(files.resolve("theirs.bas"));
        writeOnly.writeAt(0, "new");
        // The file belongs to root, and its mode 0020 grants writing to the group alone, so this
        // open depends on the group taken above.
        const ByteFile group = files.openEmptied(files.resolve("group.bas"));
        group.writeAt(0, "rewritten");
        files.closeAll();
        return readOnly && rootAsOutput == kPathFileAccessError &&
               unreadable == kPathFileAccessError;
      }),
      0);
  // Checked back in the parent, which is still root and can read the files that the child's user
  // could not.
  EXPECT_EQ(readFile("root.vz"), "root's own");
  EXPECT_EQ(readFile("theirs.vz"), "unreadable");
  EXPECT_EQ(readFile("theirs.bas"), "new");
  EXPECT_EQ(readFile("group.bas"), "rewritten");
}

TEST_F(FileTableTest, ReadsFillTheBufferAndGiveZerosPastTheEnd) {
  writeFile("ten", "0123456789");
  const ByteFile file = *toRead("ten");
  // A read at offset 9 for 2 bytes gets '9' from the file and a zero for the byte past the end.
  // The expected strings are built with a size because a zero would end a plain literal early.
  const struct {
    Offset offset;
    std::size_t size;
    std::string expected;
  } cases[] = {
      {0, 3, "012"},
      {9, 2, std::string("9\0", 2)},
      {10, 1, std::string(1, '\0')},
      {21, 1, std::string(1, '\0')},
      {kLastOffset, 2, std::string(2, '\0')},
      {0, 0, ""},
      {1000, 0, ""},
  };
  for (const auto& c : cases) {
    // Prefilled with 'x', so a byte past the end that was merely left alone would not look like a
    // zero.
    std::string buffer(c.size, 'x');
    file.readAt(c.offset, buffer);
    EXPECT_EQ(buffer, c.expected) << c.offset;
  }
  EXPECT_EQ(file.length(), 10);
}

// A file larger than the offsets reach reports its whole size, so that a walk over it meets
// the end of the offsets instead of taking it for the end of the file.
TEST_F(FileTableTest, TheLengthOfAFileBeyondTheLastOffset) {
  writeFile("huge", "");
  // 3 << 30 is 3221225472, more than a 32-bit int holds, hence the 64-bit type before the shift.
  // Growing the file this way leaves a hole that reads as zeros.
  ASSERT_EQ(::truncate("huge", std::int64_t{3} << 30), 0);
  const ByteFile file = *toRead("huge");
  EXPECT_EQ(file.length(), std::int64_t{3} << 30);
  std::string last(1, 'x');
  file.readAt(kLastOffset, last);
  EXPECT_EQ(last, std::string(1, '\0'));
}

TEST_F(FileTableTest, WritesReplaceAndExtendButNeverTouchPastTheirEnd) {
  const ByteFile file = emptied("header");
  file.writeAt(0, std::string(85, 'h'));
  // Overwrites one byte at the front; the length stays 85 because a write does not cut what
  // follows it.
  file.writeAt(0, "H");
  EXPECT_EQ(file.length(), 85);
  // Starts exactly at the end, so the two bytes extend the file from 85 to 87.
  file.writeAt(85, "\r\n");
  EXPECT_EQ(file.length(), 87);
  // An empty write far past the end must not stretch the file to its offset.
  file.writeAt(5000, "");
  EXPECT_EQ(file.length(), 87);
  files_.close(file);
  EXPECT_EQ(readFile("header"), "H" + std::string(84, 'h') + "\r\n");
}

TEST_F(FileTableTest, OffsetsOutsideTheRangeAndClosedFilesFail) {
  const ByteFile file = emptied("f");
  std::string one(1, '\0');
  // INT_MAX is refused as well, so the last usable offset lies below it.
  for (const Offset offset : {-1, INT_MIN, INT_MAX}) {
    EXPECT_EQ(failureOf([&] { file.readAt(offset, one); }), kBadRecordNumber) << offset;
    EXPECT_EQ(failureOf([&] { file.writeAt(offset, "x"); }), kBadRecordNumber) << offset;
  }
  files_.close(file);
  EXPECT_EQ(failureOf([&] { files_.close(file); }), kNoFailure);  // a second close does nothing
  // The ByteFile object outlives the close, but it must then fail like one that was never opened,
  // as the default-made one below does.
  EXPECT_EQ(failureOf([&] { file.readAt(0, one); }), kBadFileNameOrNumber);
  EXPECT_EQ(failureOf([&] { file.writeAt(0, "x"); }), kBadFileNameOrNumber);
  EXPECT_EQ(failureOf([&] { file.length(); }), kBadFileNameOrNumber);
  EXPECT_EQ(failureOf([&] { ByteFile().length(); }), kBadFileNameOrNumber);
}

TEST_F(FileTableTest, AnInputIsTheFileItWasWhenItWasOpened) {
  writeFile("shared.vz", "");
  const ByteFile output = emptied("shared.vz");
  output.writeAt(0, "AB");
  // Opened while the output is still open, and after "AB" was written, so the input's length is
  // fixed at 2.
  const ByteFile input = *toRead("SHARED.VZ");
  EXPECT_EQ(bytesOf(input, 2), "AB");
  EXPECT_EQ(input.length(), 2);
  // What is written later lies beyond the input's length: it reads as 0, its length stays
  // what it was, and closing it finds the length that changed.
  output.writeAt(2, "C");
  EXPECT_EQ(bytesOf(input, 3), std::string("AB\0", 3));
  EXPECT_EQ(input.length(), 2);
  // Unlike close(), this compares the length at opening, 2, with the present one, 3, and raises
  // the difference.
  EXPECT_EQ(failureOf([&] { files_.closeInput(input); }), kInputPastEndOfFile);
  // The failure does not keep the input open: it has left the table all the same.
  EXPECT_EQ(failureOf([&] { input.length(); }), kBadFileNameOrNumber);
  // Bytes that went missing are not made up.
  output.writeAt(0, "ABCDEF");
  // Its length is fixed at 6. After the cut to 4, bytes 4 and 5 lie within that length but are
  // gone, so the read fails instead of filling in zeros as it does past the length.
  const ByteFile shrinking = *toRead("shared.vz");
  ASSERT_EQ(::truncate("shared.vz", 4), 0);
  EXPECT_EQ(failureOf([&] { bytesOf(shrinking, 6); }), kInputPastEndOfFile);
  files_.closeAll();
}

TEST_F(FileTableTest, AFileThatNobodyMayWriteIsReadOnlyForEveryone) {
  writeFile("locked.vz", "locked");
  ASSERT_EQ(::chmod("locked.vz", 0444), 0);
  const ByteFile file = *toRead("locked.vz");
  EXPECT_EQ(bytesOf(file, 6), "locked");
  // Opening to read succeeds without write permission; the refusal waits until a write is tried,
  // and it holds for root too.
  EXPECT_EQ(failureOf([&] { file.writeAt(0, "x"); }), kPathFileAccessError);
  files_.close(file);
  EXPECT_EQ(failureOf([&] { emptied("locked.vz"); }), kPathFileAccessError);
  EXPECT_EQ(readFile("locked.vz"), "locked");
}

TEST_F(FileTableTest, AFullDiskClosesTheFileAndKeepsWhatItTook) {
  EXPECT_EQ(inChild([] {
              ::signal(SIGXFSZ, SIG_IGN);
              // Caps any file at 100 bytes, which stands in for a full disk. With the signal
              // ignored, a write past the cap returns an error instead of ending the process. Both
              // settings affect the whole process, hence the child.
              const rlimit limit{100, 100};
              ::setrlimit(RLIMIT_FSIZE, &limit);
              PosixFileSystem fs;
              FileTable files(fs);
              const ByteFile file = files.openEmptied(files.resolve("full.bas"));
              file.writeAt(0, std::string(90, 'a'));
              // 90 + 20 would make 110, so 10 bytes fit and the rest fail. Those 10 must remain in
              // the file, as the last comparison checks.
              const int partial = failureOf([&] { file.writeAt(90, std::string(20, 'b')); });
              const ByteFile more = files.openEmptied(files.resolve("more.bas"));
              more.writeAt(0, std::string(100, 'c'));
              // This file already holds exactly 100 bytes, so the write fails without placing a
              // single one.
              const int none = failureOf([&] { more.writeAt(100, "d"); });
              return partial == kDiskFull && none == kDiskFull &&
                     failureOf([&] { file.length(); }) == kBadFileNameOrNumber &&
                     failureOf([&] { more.length(); }) == kBadFileNameOrNumber &&
                     readFile("full.bas") == std::string(90, 'a') + std::string(10, 'b');
            }),
            0);
}

TEST_F(FileTableTest, NoFileHandleLeftIsAnAccessError) {
  // The sanitizers' runtime opens descriptors of its own to check a call through an interface.
  if (KELPRA_SANITIZED) GTEST_SKIP() << "needs every descriptor, which the sanitizers do not leave";
  writeFile("exists.vz", "");
  EXPECT_EQ(inChild([] {
              PosixFileSystem fs;
              FileTable files(fs);
              // Resolved before the limit is lowered, so that the open is the step that runs out
              // of descriptors.
              const ResolvedName name = files.resolve("exists.vz");
              // A new descriptor must be numbered below the limit; with 0, 1 and 2 in use, none is
              // left.
              const rlimit limit{3, 3};
              ::setrlimit(RLIMIT_NOFILE, &limit);
              return failureOf([&] { files.openToRead(name); }) == kPathFileAccessError;
            }),
            0);
}

// Faults at the file system's seam, in memory.
class FileTableSeamTest : public ::testing::Test {
 protected:
  FileTableSeamTest() {
    fs_.addFile("in.vz", "input");
    fs_.addFile("out.bas", "old output");
  }
  MemoryFileSystem fs_;
  FileTable files_{fs_};
};

TEST_F(FileTableSeamTest, ANameReplacedBetweenItsResolutionAndTheOpenIsRefusedUntouched) {
  const ResolvedName input = files_.resolve("in.vz");
  const ResolvedName output = files_.resolve("out.bas");
  // Nothing exists under this name yet, and the resolved name carries that finding to the open.
  const ResolvedName fresh = files_.resolve("new.bas");
  // Removing and adding under the same name makes a different file, which the name alone would not
  // reveal.
  fs_.remove("in.vz");
  fs_.addFile("in.vz", "another input");
  fs_.remove("out.bas");
  fs_.addFile("out.bas", "another output");
  fs_.addFile("new.bas", "appeared meanwhile");
  EXPECT_EQ(failureOf([&] { files_.openToRead(input); }), kPathFileAccessError);
  EXPECT_EQ(failureOf([&] { files_.openEmptied(output); }), kPathFileAccessError);
  // The file appeared after the name was found free. Emptying it would destroy content that the
  // resolution never saw.
  EXPECT_EQ(failureOf([&] { files_.openEmptied(fresh); }), kPathFileAccessError);
  EXPECT_EQ(fs_.bytesOf("in.vz"), "another input");
  EXPECT_EQ(fs_.bytesOf("out.bas"), "another output");
  EXPECT_EQ(fs_.bytesOf("new.bas"), "appeared meanwhile");
  // A file replaced by something that is not a file, and a file that went away.
  const ResolvedName other = files_.resolve("out.bas");
  fs_.remove("out.bas");
  fs_.addOther("out.bas");
  const ResolvedName gone = files_.resolve("in.vz");
  fs_.remove("in.vz");
  EXPECT_EQ(failureOf([&] { files_.openToRead(other); }), kBadFileMode);
  EXPECT_EQ(failureOf([&] { files_.openEmptied(other); }), kBadFileMode);
  // The name did lead to a file when it was resolved, so its absence now is a failure and not the
  // empty result that a missing name gives.
  EXPECT_EQ(failureOf([&] { files_.openToRead(gone); }), kFileNotFound);
  // The vanished "in.vz" must not have been created again by the attempts to open it.
  EXPECT_EQ(fs_.entriesOf("."), (std::vector<std::string>{"new.bas", "out.bas"}));
  EXPECT_EQ(fs_.openHandles(), 0u);
}

TEST_F(FileTableSeamTest, AnInputThatMayBeWrittenButNotReadIsRefused) {
  fs_.addFile("write-only.vz", "secret", 0200);
  fs_.addFile("read-only.vz", "open", 0444);
  // Write permission does not make up for missing read permission, and the refusal comes at the
  // open, not at the first read.
  EXPECT_EQ(failureOf([&] { files_.openToRead(files_.resolve("write-only.vz")); }),
            kPathFileAccessError);
  const auto readOnly = files_.openToRead(files_.resolve("read-only.vz"));
  ASSERT_TRUE(readOnly);
  EXPECT_EQ(bytesOf(*readOnly, 4), "open");
  EXPECT_EQ(failureOf([&] { readOnly->writeAt(0, "x"); }), kPathFileAccessError);
  files_.closeAll();
  EXPECT_EQ(fs_.openHandles(), 0u);
}

TEST_F(FileTableSeamTest, AFailingCloseIsRaisedAfterTheFileLeftTheTable) {
  // The hook is asked at each call and returns the error to inject, or 0 to let the call go ahead.
  // Here the close of one file fails and the other is left alone.
  fs_.fault = [](MemoryFileSystem::Call call, std::size_t, const std::string& path) {
    return call == MemoryFileSystem::Call::Close && path == "in.vz" ? EIO : 0;
  };
  const ByteFile input = *files_.openToRead(files_.resolve("in.vz"));
  const ByteFile output = files_.openEmptied(files_.resolve("out.bas"));
  EXPECT_EQ(failureOf([&] { files_.closeAll(); }), kDeviceIoError);
  EXPECT_EQ(failureOf([&] { input.length(); }), kBadFileNameOrNumber);
  // The fault is still in place, so this would fail again if "in.vz" had stayed in the table after
  // its failed close.
  EXPECT_EQ(failureOf([&] { files_.closeAll(); }), kNoFailure);
  EXPECT_EQ(failureOf([&] { output.length(); }), kBadFileNameOrNumber);
  EXPECT_EQ(fs_.openHandles(), 0u);
}

TEST_F(FileTableSeamTest, OpensRefusedByTheFileSystem) {
  const struct {
    int error;
    int failure;
  } cases[] = {
      {EMFILE, kPathFileAccessError}, {ENFILE, kPathFileAccessError}, {EIO, kDeviceIoError},
      {EBUSY, kPermissionDenied},     {ENOENT, kFileNotFound},
  };
  for (const auto& c : cases) {
    // Resolving the name is not disturbed, because the error is injected into the Open call alone.
    fs_.fault = [&](MemoryFileSystem::Call call, std::size_t, const std::string&) {
      return call == MemoryFileSystem::Call::Open ? c.error : 0;
    };
    EXPECT_EQ(failureOf([&] { files_.openToRead(files_.resolve("in.vz")); }), c.failure) << c.error;
    EXPECT_EQ(failureOf([&] { files_.openEmptied(files_.resolve("out.bas")); }), c.failure)
        << c.error;
    // A failed open must leave the old content, so nothing may be cut before the open has
    // succeeded.
    EXPECT_EQ(fs_.bytesOf("out.bas"), "old output");
  }
  EXPECT_EQ(fs_.openHandles(), 0u);
}

TEST_F(FileTableSeamTest, TransfersRefusedByTheFileSystem) {
  const struct {
    MemoryFileSystem::Call call;
    int error;
    int failure;
  } cases[] = {
      {MemoryFileSystem::Call::Read, EIO, kDeviceIoError},
      {MemoryFileSystem::Call::Write, EIO, kDeviceIoError},
      {MemoryFileSystem::Call::Write, ENOSPC, kDiskFull},
      {MemoryFileSystem::Call::Truncate, EIO, kDeviceIoError},
  };
  for (const auto& c : cases) {
    fs_.fault = [&](MemoryFileSystem::Call call, std::size_t, const std::string&) {
      return call == c.call ? c.error : 0;
    };
    // One sequence reaches all three calls: opening emptied truncates, then comes the write, then
    // the read. Whichever call the row names fails, and the steps before it succeed.
    const int failure = failureOf([&] {
      const ByteFile output = files_.openEmptied(files_.resolve("out.bas"));
      output.writeAt(0, "new");
      std::string bytes(3, '\0');
      output.readAt(0, bytes);
    });
    EXPECT_EQ(failure, c.failure) << static_cast<int>(c.call) << " " << c.error;
    files_.closeAll();
    EXPECT_EQ(fs_.openHandles(), 0u);
    // Earlier steps may have emptied or rewritten the file, so the next row gets a fresh one with
    // its old content.
    fs_.remove("out.bas");
    fs_.addFile("out.bas", "old output");
  }
}

// A file system in memory whose files take writes at any offset without keeping them: the
// writes are only recorded.
class FarWrites : public MemoryFileSystem {
 public:
  // Claims that the whole size was written, so the caller sees a complete write and has no
  // remainder to try again.
  FsResult<std::size_t> writeAt(Handle, std::int64_t offset, const char*,
                                std::size_t size) override {
    far.push_back({offset, size});
    return {size};
  }
  // Offset and size of each write, in the order of the calls.
  std::vector<std::pair<std::int64_t, std::size_t>> far;
};

TEST(FileTableOffsets, NoByteIsWrittenBeyondTheLastOffset) {
  FarWrites fs;
  fs.addFile("out.bas", "");
  FileTable files(fs);
  const ByteFile output = files.openEmptied(files.resolve("out.bas"));
  output.writeAt(kLastOffset, "A");
  // From kLastOffset - 3 up to and including kLastOffset there is room for 4 bytes. Of the 8
  // given, "ABCD" is passed on and the rest raises the failure, which is why the record below
  // shows a size of 4.
  EXPECT_EQ(failureOf([&] { output.writeAt(kLastOffset - 3, "ABCDEFGH"); }), kBadRecordNumber);
  const std::vector<std::pair<std::int64_t, std::size_t>> written = {{kLastOffset, 1},
                                                                     {kLastOffset - 3, 4}};
  EXPECT_EQ(fs.far, written);
}

}  // namespace
}  // namespace kelpra
