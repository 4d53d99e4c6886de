/*
 * Exercises FileTable and the ByteFile handles it gives out against real files, directories,
 * links, FIFOs and sockets. A test sets up the disk, acts through the table, then checks the
 * failure number and often the bytes or entries left on disk, since a refused call must leave them
 * as they were. Handles depend on the table: after close() or closeAll(), reads, writes and
 * length() on them fail. Tests that change the user or a resource limit do so in inChild(), where
 * 0 means that the check held.
 */
#include "services/files/file_table.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "services/core/failure_table.h"
#include "services/files/file_names.h"
#include "tests/support/child_process.h"
#include "tests/support/failure_matchers.h"
#include "tests/support/in_temp_dir.h"
#include "tests/support/test_files.h"

namespace kelpra {
namespace {

using namespace failures;
using test::failureOf;
using test::fileExists;
using test::inChild;
using test::kNoFailure;
using test::readFile;
using test::writeFile;

class ByteFileTest : public test::InTempDir {
 protected:
  // The test framework builds a new fixture for each test, so the table starts out empty and
  // openCount() counts only that test's opens.
  FileTable files_;
};

TEST_F(ByteFileTest, OpeningRefusesTheNamesAndThingsItCannotTake) {
  writeFile("plain.txt", "x");
  ASSERT_EQ(::mkdir("adir", 0755), 0);
  ASSERT_EQ(::mkfifo("fifo", 0644), 0);
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", "sock");
  // Binding creates the directory entry named sock, which is what the last case below tries to
  // open.
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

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
      {"/dev/null", kBadFileMode},
      {"fifo", kBadFileMode},
      {"sock", kBadFileMode},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(failureOf([&] { files_.openOrCreate(c.name); }), c.failure) << c.name;
  }
  EXPECT_EQ(files_.openCount(), 0u);
  ::close(sock);
}

TEST_F(ByteFileTest, OrdinaryCharactersAndSeveralPeriodsAreNotRefused) {
  for (const std::string name : {"Title (1984)(Publisher, A)[a].vz", "PROG_v2.1.VZ", "A.B.VZ",
                                 "A+B.VZ", "q\"u;o:t<e=d>|.vz", " blank "}) {
    EXPECT_EQ(failureOf([&] { files_.close(files_.openOrCreate(name)); }), kNoFailure) << name;
    EXPECT_TRUE(fileExists(name)) << name;
  }
}

TEST_F(ByteFileTest, NamesAreFoundWithoutRegardToCase) {
  ASSERT_EQ(::mkdir("Sub", 0755), 0);
  writeFile("Sub/Game.VZ", "game");
  writeFile("a.vz", "lower");
  writeFile("A.VZ", "upper");
  // a.VZ matches neither file exactly; A.VZ wins over a.vz because 'A' is 65 and 'a' is 97.
  const struct {
    std::string name;
    std::string content;
  } cases[] = {
      {"SUB/GAME.vz", "game"}, {"sub/game.VZ", "game"}, {"a.vz", "lower"},  // an exact match wins
      {"A.VZ", "upper"},       {"a.VZ", "upper"},  // else the first in byte order
  };
  for (const auto& c : cases) {
    const ByteFile file = files_.openOrCreate(c.name);
    // The buffer's size decides how many bytes are read; the filler '?' occurs in no content, so
    // an unread byte shows.
    std::string bytes(c.content.size(), '?');
    file.readAt(0, bytes);
    EXPECT_EQ(bytes, c.content) << c.name;
    files_.close(file);
  }
  // A new file keeps its last component as typed, in the directory as found.
  files_.close(files_.openOrCreate("SUB/New.Bas"));
  EXPECT_TRUE(fileExists("Sub/New.Bas"));
}

TEST_F(ByteFileTest, OpeningCreatesAMissingFileAndChangesNoExistingOne) {
  const ByteFile created = files_.openOrCreate("new.bas");
  EXPECT_EQ(created.access(), Access::ReadWrite);
  EXPECT_EQ(created.length(), 0);
  files_.close(created);
  EXPECT_EQ(readFile("new.bas"), "");

  writeFile("old.bas", "keep these bytes");
  files_.close(files_.openOrCreate("old.bas"));
  EXPECT_EQ(readFile("old.bas"), "keep these bytes");
}

TEST_F(ByteFileTest, EmptyingKeepsTheFileItsLinksOwnerAndMode) {
  writeFile("keep.bas", "old text");
  ASSERT_EQ(::chmod("keep.bas", 0640), 0);
  // The second hard link shows whether the file was emptied in place: a replacement under the same
  // name would leave keep-link with the old text and the link count at 1.
  ASSERT_EQ(::link("keep.bas", "keep-link"), 0);
  writeFile("target.bas", "old target");
  ASSERT_EQ(::symlink("target.bas", "soft.bas"), 0);
  ASSERT_EQ(::symlink("made.bas", "dangling.bas"), 0);

  const ByteFile kept = files_.openEmptied("KEEP.BAS");
  EXPECT_EQ(kept.length(), 0);
  kept.writeAt(0, "new");
  EXPECT_EQ(readFile("keep-link"), "new");
  struct stat st;
  ASSERT_EQ(::stat("keep.bas", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(st.st_nlink, 2u);

  files_.openEmptied("soft.bas").writeAt(0, "through the link");
  EXPECT_EQ(readFile("target.bas"), "through the link");
  // lstat looks at the link itself; stat would follow it to target.bas.
  ASSERT_EQ(::lstat("soft.bas", &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));

  // The link's target does not exist yet, so emptying creates made.bas at the far end.
  files_.openEmptied("dangling.bas");
  EXPECT_EQ(readFile("made.bas"), "");
  EXPECT_FALSE(fileExists("DANGLING.BAS"));
  files_.closeAll();
}

TEST_F(ByteFileTest, EmptyingRefusesAndLeavesAloneWhatItMustNotTouch) {
  writeFile("locked.bas", "locked");
  // The kernel lets root write despite mode 0444, so the refusal has to come from the mode bits
  // themselves if the test is to hold for root too.
  ASSERT_EQ(::chmod("locked.bas", 0444), 0);
  writeFile("open.vz", "the input");
  const ByteFile input = files_.openOrCreate("open.vz");
  ASSERT_EQ(::symlink("open.vz", "to-open.bas"), 0);
  ASSERT_EQ(::mkdir("adir", 0755), 0);
  ASSERT_EQ(::mkfifo("fifo", 0644), 0);
  // OPEN.VZ and to-open.bas both lead to the file held open as input, so being open is judged by
  // the file reached, not by the spelling given.
  const struct {
    std::string name;
    int failure;
  } cases[] = {
      {"", kBadFileNameOrNumber},           {"*.bas", kBadFileName},
      {"locked.bas", kPathFileAccessError}, {"open.vz", kFileAlreadyOpen},
      {"OPEN.VZ", kFileAlreadyOpen},        {"to-open.bas", kFileAlreadyOpen},
      {"adir", kPathFileAccessError},       {"fifo", kBadFileMode},
      {"/dev/null", kBadFileMode},          {"missing/x.bas", kPathNotFound},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(failureOf([&] { files_.openEmptied(c.name); }), c.failure) << c.name;
  }
  EXPECT_EQ(files_.openCount(), 1u);
  EXPECT_EQ(readFile("locked.bas"), "locked");
  EXPECT_EQ(readFile("open.vz"), "the input");
  files_.close(input);
}

TEST_F(ByteFileTest, AnotherUsersFileIsReadOnlyToThisOne) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  // Deleting needs write permission on the directory, not on the file. With 0777 the child could
  // unlink root.bas, so the refusal it expects depends on the file's own access.
  ASSERT_EQ(::chmod(".", 0777), 0);
  writeFile("root.bas", "root's own");
  ASSERT_EQ(::chmod("root.bas", 0644), 0);
  EXPECT_EQ(inChild([] {
              // The group goes first: once setuid has given up root, setgid would no longer be
              // allowed.
              if (::setgid(65534) != 0 || ::setuid(65534) != 0) return false;
              FileTable files;
              const ByteFile file = files.openOrCreate("root.bas");
              const bool readOnly = file.access() == Access::ReadOnly;
              files.close(file);
              return readOnly &&
                     failureOf([&] { files.openEmptied("root.bas"); }) == kPathFileAccessError &&
                     failureOf([&] { files.deleteFile("root.bas"); }) == kPathFileAccessError;
            }),
            0);
  EXPECT_EQ(readFile("root.bas"), "root's own");
}

TEST_F(ByteFileTest, ReadsFillTheBufferAndGiveZerosPastTheEnd) {
  writeFile("ten", "0123456789");
  const ByteFile file = files_.openOrCreate("ten");
  // At offset 9 only one of the two bytes exists, so the result is "9" and a zero; the length in
  // std::string("9\0", 2) keeps that zero. kLastOffset is accepted even for two bytes.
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
    // Starting from 'x' shows that the zeros are written by readAt, not left over.
    std::string buffer(c.size, 'x');
    file.readAt(c.offset, buffer);
    EXPECT_EQ(buffer, c.expected) << c.offset;
  }
  EXPECT_EQ(file.length(), 10);
}

TEST_F(ByteFileTest, WritesReplaceAndExtendButNeverTouchPastTheirEnd) {
  writeFile("header", std::string(85, 'h'));
  const ByteFile file = files_.openOrCreate("header");
  file.writeAt(0, "H");
  EXPECT_EQ(file.length(), 85);
  file.writeAt(85, "\r\n");
  EXPECT_EQ(file.length(), 87);
  // An empty write does nothing, even far past the end: the length stays 87 instead of growing to
  // 5000.
  file.writeAt(5000, "");
  EXPECT_EQ(file.length(), 87);
  files_.close(file);
  EXPECT_EQ(readFile("header"), "H" + std::string(84, 'h') + "\r\n");
}

TEST_F(ByteFileTest, OffsetsOutsideTheRangeAndClosedFilesFail) {
  const ByteFile file = files_.openOrCreate("f");
  std::string one(1, '\0');
  // INT_MAX lies beyond kLastOffset, which the read test above still accepts.
  for (const Offset offset : {-1, INT_MIN, INT_MAX}) {
    EXPECT_EQ(failureOf([&] { file.readAt(offset, one); }), kBadRecordNumber) << offset;
    EXPECT_EQ(failureOf([&] { file.writeAt(offset, "x"); }), kBadRecordNumber) << offset;
  }
  files_.close(file);
  EXPECT_EQ(failureOf([&] { files_.close(file); }), kNoFailure);  // a second close does nothing
  EXPECT_EQ(failureOf([&] { file.readAt(0, one); }), kBadFileNameOrNumber);
  EXPECT_EQ(failureOf([&] { file.writeAt(0, "x"); }), kBadFileNameOrNumber);
  EXPECT_EQ(failureOf([&] { file.length(); }), kBadFileNameOrNumber);
  // A handle that was never opened fails like a closed one.
  EXPECT_EQ(failureOf([&] { ByteFile().length(); }), kBadFileNameOrNumber);
}

TEST_F(ByteFileTest, TheSameNameOpenTwiceSharesEveryByteAtOnce) {
  const ByteFile first = files_.openOrCreate("shared.bas");
  const ByteFile second = files_.openOrCreate("SHARED.BAS");
  second.writeAt(0, "AB");
  std::string bytes(2, '\0');
  // No flush or close comes between the write and this read, so a buffer private to one handle
  // would break it.
  first.readAt(0, bytes);
  EXPECT_EQ(bytes, "AB");
  EXPECT_EQ(first.length(), 2);
  // The count is of opens, not of distinct files.
  EXPECT_EQ(files_.openCount(), 2u);
  files_.closeAll();
  EXPECT_EQ(files_.openCount(), 0u);
  EXPECT_FALSE(first.isOpen());
}

TEST_F(ByteFileTest, AFileThatNobodyMayWriteIsReadOnlyForEveryone) {
  writeFile("locked.bas", "locked");
  ASSERT_EQ(::chmod("locked.bas", 0444), 0);
  const ByteFile file = files_.openOrCreate("locked.bas");
  EXPECT_EQ(file.access(), Access::ReadOnly);
  std::string bytes(6, '\0');
  file.readAt(0, bytes);
  EXPECT_EQ(bytes, "locked");
  EXPECT_EQ(failureOf([&] { file.writeAt(0, "x"); }), kPathFileAccessError);
  files_.close(file);
  // The directory would permit the unlink, yet a read-only file is kept.
  EXPECT_EQ(failureOf([&] { files_.deleteFile("locked.bas"); }), kPathFileAccessError);
  EXPECT_EQ(readFile("locked.bas"), "locked");
}

TEST_F(ByteFileTest, DeletingFindsNamesAndPatternsWithoutRegardToCase) {
  writeFile("One.tmp", "");
  writeFile("TWO.TMP", "");
  writeFile("keep.bas", "");
  ASSERT_EQ(::mkdir("dir.tmp", 0755), 0);
  // dir.tmp fits the pattern too and must be passed over without making the call fail.
  files_.deleteFile("*.tmp");
  EXPECT_FALSE(fileExists("One.tmp"));
  EXPECT_FALSE(fileExists("TWO.TMP"));
  EXPECT_TRUE(fileExists("dir.tmp"));  // directories never match
  files_.deleteFile("KEEP.BAS");
  EXPECT_FALSE(fileExists("keep.bas"));
  writeFile("k1", "");
  files_.deleteFile("K?");
  EXPECT_FALSE(fileExists("k1"));
}

TEST_F(ByteFileTest, DeletingFailsWithoutTouchingWhatItMustNot) {
  writeFile("open.bas", "");
  const ByteFile open = files_.openOrCreate("open.bas");
  ASSERT_EQ(::mkdir("adir", 0755), 0);
  ASSERT_EQ(::mkfifo("fifo", 0644), 0);
  // A directory counts as not found here, although opening one is an access error. OPEN.* fails
  // because its match is open, so that rule holds for patterns as well as plain names.
  const struct {
    std::string name;
    int failure;
  } cases[] = {
      {"nothing.bas", kFileNotFound}, {"", kFileNotFound},
      {"*.none", kFileNotFound},      {"adir", kFileNotFound},
      {"open.bas", kFileAlreadyOpen}, {"OPEN.*", kFileAlreadyOpen},
      {"fifo", kBadFileMode},         {"/dev/null", kBadFileMode},
      {"bad\x02name", kBadFileName},  {"missing/x", kPathNotFound},
      {"missing/*.x", kPathNotFound},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(failureOf([&] { files_.deleteFile(c.name); }), c.failure) << c.name;
  }
  EXPECT_TRUE(fileExists("open.bas"));
  EXPECT_TRUE(fileExists("fifo"));
  EXPECT_TRUE(fileExists("/dev/null"));
  files_.close(open);
}

TEST_F(ByteFileTest, AFullDiskClosesTheFileAndKeepsWhatItTook) {
  EXPECT_EQ(inChild([] {
              ::signal(SIGXFSZ, SIG_IGN);
              // Files may grow to 100 bytes. SIGXFSZ would kill the child by default; ignored, it
              // lets the write fail with an error instead.
              const rlimit limit{100, 100};
              ::setrlimit(RLIMIT_FSIZE, &limit);
              FileTable files;
              const ByteFile file = files.openOrCreate("full.bas");
              file.writeAt(0, std::string(90, 'a'));
              // Of these 20 bytes 10 fit, at offsets 90 to 99; they stay on disk, and the failure
              // closes the file.
              const int partial = failureOf([&] { file.writeAt(90, std::string(20, 'b')); });
              FileTable again;
              const ByteFile more = again.openOrCreate("more.bas");
              more.writeAt(0, std::string(100, 'c'));
              // The file is exactly at the limit, so not one byte fits, and the outcome is the
              // same.
              const int none = failureOf([&] { more.writeAt(100, "d"); });
              return partial == kDiskFull && !file.isOpen() && files.openCount() == 0 &&
                     readFile("full.bas") == std::string(90, 'a') + std::string(10, 'b') &&
                     none == kDiskFull && !more.isOpen();
            }),
            0);
}

TEST_F(ByteFileTest, NoFileHandleLeftIsAnAccessError) {
  writeFile("exists.vz", "");
  EXPECT_EQ(inChild([] {
              FileTable files;
              // New descriptors must be below 3, and 0 to 2 are normally taken by the standard
              // streams, so the next open fails. The table is built before the limit applies.
              const rlimit limit{3, 3};
              ::setrlimit(RLIMIT_NOFILE, &limit);
              return failureOf([&] { files.openOrCreate("exists.vz"); }) == kPathFileAccessError;
            }),
            0);
}

}  // namespace
}  // namespace kelpra
