// Faults from outside: a disk that fills up at any write, and names of things that are not
// files, on either side of a conversion.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/support/program_image.h"
#include "tests/support/program_run.h"
#include "tests/support/test_files.h"

namespace kelpra {
namespace {

using test::fileExists;
using test::readFile;
using test::runProgram;
using test::smallImage;
using test::TempDir;
using test::writeFile;

// The last two characters are taken as the line's own CR LF and left out, and the search backwards
// for the CR LF before them starts one character earlier. With "A\r\nB\r\n" the size is 6, end is
// 4, the search from 3 finds 1, and the result is the one character at 3, "B".
std::string lastLine(const std::string& output) {
  const std::size_t end = output.size() >= 2 ? output.size() - 2 : 0;
  const std::size_t start = output.rfind("\r\n", end == 0 ? 0 : end - 1);
  return output.substr(start == std::string::npos ? 0 : start + 2, end - (start + 2));
}

TEST(FaultInjection, TheDiskFillingUpAtEachWriteOfAConversion) {
  const TempDir dir;
  writeFile(dir / "GAME.VZ", smallImage());
  // One reply for the input's name and one for the output's, in the order in which the program
  // asks.
  const std::string replies = "GAME.VZ\r\nGAME.BAS\r\n";
  ASSERT_EQ(runProgram(test::kelpraBinary(), replies, dir.path()).exitStatus, 0);
  // The complete text has to be read before the loop, because the limited runs write to the same
  // GAME.BAS.
  const std::string full = readFile(dir / "GAME.BAS");
  // One run for every length the output can be cut to, from no byte at all to one byte short of
  // the whole text.
  for (std::size_t limit = 0; limit < full.size(); ++limit) {
    test::RunOptions limited;
    limited.fileSizeLimit = static_cast<long>(limit);
    const auto result = runProgram(test::kelpraBinary(), replies, dir.path(), limited);
    EXPECT_EQ(result.exitStatus, 2) << limit;
    // The 25 characters compared end within the module's name, so whatever follows on that line is
    // not held to a text.
    EXPECT_EQ(lastLine(result.output).substr(0, 25), "Disk full in module KELPR") << limit;
    // What fitted before the limit stays in the file, byte for byte: a limit of 3 leaves the first
    // 3 bytes of the full text.
    EXPECT_EQ(readFile(dir / "GAME.BAS"), full.substr(0, limit)) << limit;
  }
  test::RunOptions roomForAll;
  // A limit of exactly the text's size must be enough, which pins the boundary from the other
  // side.
  roomForAll.fileSizeLimit = static_cast<long>(full.size());
  EXPECT_EQ(runProgram(test::kelpraBinary(), replies, dir.path(), roomForAll).exitStatus, 0);
}

TEST(FaultInjection, ThingsThatAreNotFilesOnEitherSide) {
  const TempDir dir;
  writeFile(dir / "GAME.VZ", smallImage());
  // An ordinary file that two cases use as if it were a folder, so the path cannot be followed
  // through it.
  writeFile(dir / "plain", "");
  ASSERT_EQ(::mkdir((dir / "sub").c_str(), 0755), 0);
  // No process opens the other end, so an ordinary blocking open of the fifo would wait for ever
  // instead of giving a message.
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
  writeFile(dir / "LOCKED.BAS", "locked");
  ASSERT_EQ(::chmod((dir / "LOCKED.BAS").c_str(), 0444), 0);
  const struct {
    std::string input;
    std::string output;
    std::string message;
  } cases[] = {
      {"GAME.VZ", "LOCKED.BAS", "Path/File access error"},
      {"GAME.VZ", "sub", "Path/File access error"},
      {"GAME.VZ", "fifo", "Bad file mode"},
      {"GAME.VZ", "/dev/null", "Bad file mode"},
      {"GAME.VZ", "plain/GAME.BAS", "Path not found"},
      {"GAME.VZ", "nowhere/GAME.BAS", "Path not found"},
      {"sub", "OUT.BAS", "Path/File access error"},
      {"fifo", "OUT.BAS", "Bad file mode"},
      {"/dev/zero", "OUT.BAS", "Bad file mode"},
      {"plain/GAME.VZ", "OUT.BAS", "Path not found"},
      {"nowhere/GAME.VZ", "OUT.BAS", "Path not found"},
  };
  // The cases share one folder, so a case that changed something would disturb those after it; the
  // checks after the loop look for such changes.
  for (const auto& c : cases) {
    const auto result =
        runProgram(test::kelpraBinary(), c.input + "\r\n" + c.output + "\r\n", dir.path());
    EXPECT_EQ(result.exitStatus, 2) << c.input << " " << c.output;
    // The four more characters are " in ", which ends the message exactly: for "Bad file mode" 13
    // + 4 = 17 characters are compared.
    EXPECT_EQ(lastLine(result.output).substr(0, c.message.size() + 4), c.message + " in ")
        << c.input << " " << c.output << ": " << result.output;
    // A refused input leaves the output alone: it is not even made.
    EXPECT_FALSE(fileExists(dir / "OUT.BAS"));
  }
  struct stat st;
  EXPECT_EQ(readFile(dir / "LOCKED.BAS"), "locked");
  EXPECT_EQ(readFile(dir / "GAME.VZ"), smallImage());
  // An output replaced by a new file, instead of being refused, would have become a regular file
  // under the same name.
  ASSERT_EQ(::stat((dir / "fifo").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  ASSERT_EQ(::stat((dir / "sub").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  ASSERT_EQ(::stat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
}

}  // namespace
}  // namespace kelpra
