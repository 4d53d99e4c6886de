// The program fed from scripts: every kind of line end ends a reply once, and runs that share
// one input each take their own replies and no byte more.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "tests/support/dialogue_texts.h"
#include "tests/support/program_image.h"
#include "tests/support/program_run.h"
#include "tests/support/test_files.h"

namespace kelpra {
namespace {

using test::kConverted;
using test::kelpraBinary;
using test::kHeader;
using test::ProgramResult;
using test::readFile;
using test::runProgram;
using test::smallImage;
using test::TempDir;
using test::writeFile;

// Each test works in a temporary directory of its own. One test hands the replies straight to a
// single run through runProgram; the other goes through shell(), whose script can start two runs
// on one open input. Both judge a run by its exit status, the prompts with the replies echoed
// after them, and the bytes of the .BAS file.
class LineEndsTest : public ::testing::Test {
 protected:
  // Runs the shell commands in the test's directory, with $K standing for the program.
  ProgramResult shell(const std::string& commands) {
    const std::string script = dir_ / "script.sh";
    writeFile(script, "#!/bin/sh\nK='" + kelpraBinary() + "'\n" + commands + "\n");
    ::chmod(script.c_str(), 0755);
    // The script itself gets empty input, so the commands have to bring the replies by a
    // redirection or a pipe.
    return runProgram(script, "", dir_.path());
  }
  TempDir dir_;
};

TEST_F(LineEndsTest, EachLineEndEndsOneReply) {
  writeFile(dir_ / "GAME.VZ", smallImage());
  const struct {
    const char* what;
    std::string input;
  } cases[] = {
      {"CR LF", "GAME.VZ\r\nGAME.BAS\r\n"},
      {"LF, as a Unix editor writes", "GAME.VZ\nGAME.BAS\n"},
      {"CR", "GAME.VZ\rGAME.BAS\r"},
      {"LF on an empty reply does nothing", "\n\nGAME.VZ\n\n\nGAME.BAS\n"},
      {"the last reply without its line feed", "GAME.VZ\nGAME.BAS\r"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Old contents keep the right output of the case before from passing for this one's.
    writeFile(dir_ / "GAME.BAS", "old");
    const ProgramResult result = runProgram(kelpraBinary(), c.input, dir_.path());
    EXPECT_EQ(result.exitStatus, 0) << result.output;
    // The echo ends in CR LF whichever line end came in, so a stray byte in the name would break
    // the match.
    EXPECT_NE(result.output.find("Name of .VZ file to convert? GAME.VZ\r\n"), std::string::npos);
    EXPECT_NE(result.output.find("Name of .BAS output file? GAME.BAS\r\n"), std::string::npos);
    EXPECT_EQ(readFile(dir_ / "GAME.BAS"), kConverted);
  }
}

TEST_F(LineEndsTest, RunsThatShareOneInputEachTakeTheirOwnReplies) {
  writeFile(dir_ / "ONE.VZ", smallImage());
  writeFile(dir_ / "TWO.VZ", smallImage());
  const struct {
    const char* what;
    std::string answers;
  } endings[] = {
      {"CR LF", "ONE.VZ\r\nONE.BAS\r\nTWO.VZ\r\nTWO.BAS\r\n"},
      {"LF", "ONE.VZ\nONE.BAS\nTWO.VZ\nTWO.BAS\n"},
  };
  // The parentheses make both runs inherit one input. Bytes the first run takes past "ONE.BAS" and
  // its line end are lost to the second; a file's position could be moved back, but a pipe cannot
  // return what was read.
  const struct {
    const char* what;
    std::string commands;
  } shares[] = {
      {"a file", "($K; echo \"first $?\"; $K; echo \"second $?\") < answers"},
      {"a pipe", "cat answers | ($K; echo \"first $?\"; $K; echo \"second $?\")"},
  };
  for (const auto& ending : endings) {
    for (const auto& share : shares) {
      SCOPED_TRACE(std::string(ending.what) + " from " + share.what);
      writeFile(dir_ / "answers", ending.answers);
      writeFile(dir_ / "ONE.BAS", "");
      writeFile(dir_ / "TWO.BAS", "");
      const ProgramResult result = shell(share.commands);
      EXPECT_NE(result.output.find("first 0\n"), std::string::npos) << result.output;
      EXPECT_NE(result.output.find("second 0\n"), std::string::npos) << result.output;
      // These two replies meet where one run hands over to the next.
      EXPECT_NE(result.output.find("output file? ONE.BAS\r\n"), std::string::npos);
      EXPECT_NE(result.output.find("convert? TWO.VZ\r\n"), std::string::npos);
      EXPECT_EQ(readFile(dir_ / "ONE.BAS"), kConverted);
      EXPECT_EQ(readFile(dir_ / "TWO.BAS"), kConverted);
    }
  }
}

}  // namespace
}  // namespace kelpra
