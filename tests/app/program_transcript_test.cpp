// The program itself on redirected streams: exact transcripts, files and exit statuses.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/dialogue_texts.h"
#include "tests/support/program_image.h"
#include "tests/support/program_run.h"
#include "tests/support/test_files.h"

namespace kelpra {
namespace {

using test::fileExists;
using test::kConverting;
using test::kelpraBinary;
using test::kGreeting;
using test::kGreetingLines;
using test::kHeader;
using test::ProgramResult;
using test::questions;
using test::readFile;
using test::rejection;
using test::replies;
using test::runProgram;
using test::smallImage;
using test::TempDir;
using test::writeFile;

// True when the text is the whole report of a failure, whatever its call site's address.
bool isReport(const std::string& text, const std::string& message) {
  // The report is a fixed start that ends before the address, so only the nine characters after it
  // and the closing line end may vary.
  const std::string start = "\r\n" + message + " in module KELPRA   at address ";
  // The 11 is the nine characters of the address plus CR and LF. The size is checked first, which
  // keeps the substr calls below in range for a short text.
  if (text.size() != start.size() + 11 || text.compare(0, start.size(), start) != 0) return false;
  const std::string address = text.substr(start.size(), 9);
  for (std::size_t i = 0; i < address.size(); ++i) {
    const char c = address[i];
    const bool hex = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
    // An address such as 01AB:23CD passes: a colon at index 4 and upper-case hex digits in the
    // other eight places. A lower-case digit fails.
    if (i == 4 ? c != ':' : !hex) return false;
  }
  return text.substr(text.size() - 2) == "\r\n";
}

// Each test gets a new fixture and so a new, empty directory. The program is run with that
// directory's path, and the relative names in the replies refer to the files the test made there.
class ProgramTest : public ::testing::Test {
 protected:
  ProgramResult run(const std::string& input) {
    return runProgram(kelpraBinary(), input, dir_.path());
  }
  TempDir dir_;
};

// The reply is in lower case while the file is GAME.VZ: the name is found without regard to case,
// yet the transcript keeps it as typed. The last check shows that the input was only read.
TEST_F(ProgramTest, AConversion) {
  writeFile(dir_ / "GAME.VZ", smallImage());
  const ProgramResult result = run(replies({"game.vz", "GAME.BAS"}));
  EXPECT_EQ(result.output, questions("game.vz", "GAME.BAS") + kConverting);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(readFile(dir_ / "GAME.BAS"), kHeader + std::string(test::kSmallImageText));
  EXPECT_EQ(readFile(dir_ / "GAME.VZ"), smallImage());
}

// In a transcript the rejection line starts with three bells, which count as columns there:
// a name of 44 bytes puts the message on a line of its own.
TEST_F(ProgramTest, AMissingInputIsRejectedAroundTheFitRuleAndMakesNoFile) {
  // The message after the name has 34 characters. With three bells and a name of 43 that makes 3 +
  // 43 + 34 = 80 columns, which still fit on the line; a name of 44 makes 81, and a line end comes
  // between.
  for (const std::size_t length : {43u, 44u}) {
    const std::string name = std::string(length - 3, 'n') + ".vz";
    const ProgramResult result = run(replies({name, "out.bas"}));
    const std::string between = length == 43 ? "" : "\r\n";
    EXPECT_EQ(result.output, questions(name, "out.bas") + "\r\n\r\n\a\a\a" + name + between +
                                 " IS NOT a .VZ basic format file!!!\r\n")
        << length;
    EXPECT_EQ(result.exitStatus, 1);
    // An empty listing covers both names: neither the missing input nor the output was created on
    // the way to the rejection.
    EXPECT_TRUE(test::filesIn(dir_.path()).empty());
  }
}

TEST_F(ProgramTest, MachineCodeIsRejectedAndTheOutputLeftAsItWas) {
  writeFile(dir_ / "CODE.VZ", test::ProgramImage(241).line(10, "\xb2").endLink().bytes());
  // The output exists beforehand with a text of its own, so a run that emptied it before judging
  // the input would show in the last check.
  writeFile(dir_ / "CODE.BAS", "an older conversion");
  const ProgramResult result = run(replies({"CODE.VZ", "CODE.BAS"}));
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(readFile(dir_ / "CODE.BAS"), "an older conversion");
}

TEST_F(ProgramTest, RedoFromStartAndQuotedNames) {
  writeFile(dir_ / "A, B.VZ", smallImage());
  // Without quotes the comma splits the first reply in two, so the question is put again. The same
  // name in quotes is taken as one, and the third line answers the output question.
  const ProgramResult result = run("A, B.VZ\r\n\"A, B.VZ\"\r\nout.bas\r\n");
  EXPECT_EQ(result.output, kGreetingLines + "Name of .VZ file to convert? A, B.VZ\r\n\r\n" +
                               "Redo from start\r\n" +
                               "Name of .VZ file to convert? \"A, B.VZ\"\r\n\r\n\r\n" +
                               "Name of .BAS output file? out.bas\r\n" + kConverting);
  EXPECT_EQ(result.exitStatus, 0);
}

TEST_F(ProgramTest, ABreakAtAPrompt) {
  // The interrupt byte 0x03 comes after an unfinished reply. The two letters before it do not show
  // in the transcript: the question is followed directly by the break text.
  const ProgramResult result = run("GAME.VZ\r\nGA\x03");
  EXPECT_EQ(result.output, kGreetingLines + "Name of .VZ file to convert? GAME.VZ\r\n\r\n\r\n" +
                               "Name of .BAS output file? *Break*");
  // 130 follows the shell's convention for a run ended by SIGINT: 128 + 2.
  EXPECT_EQ(result.exitStatus, 130);
  EXPECT_FALSE(fileExists(dir_ / "GAME.VZ"));
}

TEST_F(ProgramTest, InputPastEndOfFile) {
  // The second reply has no line end, so it does not count as an answer: its letters are not
  // echoed, and the end of the input is reported instead. No GAME.VZ exists here, and nothing is
  // said of it, since both questions come before that matters.
  const ProgramResult result = run("GAME.VZ\r\nGAME.BA");
  const std::string start = kGreetingLines + "Name of .VZ file to convert? GAME.VZ\r\n\r\n\r\n" +
                            "Name of .BAS output file? ";
  // This has to stop the test when it fails: with an output shorter than the start, the substr
  // below would throw.
  ASSERT_EQ(result.output.substr(0, start.size()), start);
  EXPECT_TRUE(isReport(result.output.substr(start.size()), "Input past end of file"))
      << result.output;
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_FALSE(fileExists(dir_ / "GAME.BAS"));
}

TEST_F(ProgramTest, FailuresAreReportedAndLeaveTheFilesAlone) {
  writeFile(dir_ / "GAME.VZ", smallImage());
  writeFile(dir_ / "LOCKED.BAS", "keep me");
  ASSERT_EQ(::chmod((dir_ / "LOCKED.BAS").c_str(), 0444), 0);
  // An ordinary file that one case uses as if it were a folder.
  writeFile(dir_ / "file", "");
  const struct {
    std::string output;
    std::string message;
  } cases[] = {
      {"missing/GAME.BAS", "Path not found"},   {"file/GAME.BAS", "Path not found"},
      {"LOCKED.BAS", "Path/File access error"}, {"*.BAS", "Bad file name"},
      {".", "Path/File access error"},          {"/dev/null", "Bad file mode"},
  };
  // The cases share one directory. That works because a failed run leaves the files as they were,
  // which the checks after the loop confirm.
  for (const auto& c : cases) {
    const ProgramResult result = run(replies({"GAME.VZ", c.output}));
    const std::string start = questions("GAME.VZ", c.output);
    ASSERT_EQ(result.output.substr(0, start.size()), start) << c.output;
    EXPECT_TRUE(isReport(result.output.substr(start.size()), c.message))
        << c.output << ": " << result.output.substr(start.size());
    EXPECT_EQ(result.exitStatus, 2) << c.output;
  }
  EXPECT_EQ(readFile(dir_ / "LOCKED.BAS"), "keep me");
  EXPECT_EQ(readFile(dir_ / "GAME.VZ"), smallImage());
}

TEST_F(ProgramTest, TwoNamesOfOneFileAreRefusedAndTheInputKept) {
  writeFile(dir_ / "GAME.VZ", smallImage());
  ASSERT_EQ(::link((dir_ / "GAME.VZ").c_str(), (dir_ / "HARD.VZ").c_str()), 0);
  // The target is relative, so it is resolved from the directory that holds the link.
  ASSERT_EQ(::symlink("GAME.VZ", (dir_ / "SOFT.VZ").c_str()), 0);
  const std::string refusal = "\r\nOutput file must differ from the input file\r\n";
  // Three output names lead to the input: another case, a hard link and a symbolic link typed in
  // another case. Each is refused and only the output question is put again, until the fourth name
  // is accepted.
  const ProgramResult result = run("GAME.VZ\r\ngame.vz\r\nHARD.VZ\r\n./soft.vz\r\nGAME.BAS\r\n");
  EXPECT_EQ(result.output, questions("GAME.VZ", "game.vz") + refusal +
                               "Name of .BAS output file? HARD.VZ\r\n" + refusal +
                               "Name of .BAS output file? ./soft.vz\r\n" + refusal +
                               "Name of .BAS output file? GAME.BAS\r\n" + kConverting);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(readFile(dir_ / "GAME.VZ"), smallImage());
  EXPECT_EQ(readFile(dir_ / "GAME.BAS"), kHeader + std::string(test::kSmallImageText));
}

TEST_F(ProgramTest, AnExistingOutputIsEmptiedInPlace) {
  writeFile(dir_ / "GAME.VZ", smallImage());
  // Much longer than the converted text, so old bytes left behind by a missing truncation would
  // show.
  writeFile(dir_ / "Game.Bas", std::string(5000, 'o'));
  ASSERT_EQ(::chmod((dir_ / "Game.Bas").c_str(), 0640), 0);
  // A second link tells rewriting from replacing: if a new file took the name, this link would
  // still hold the old text.
  ASSERT_EQ(::link((dir_ / "Game.Bas").c_str(), (dir_ / "other-link").c_str()), 0);
  EXPECT_EQ(run(replies({"GAME.VZ", "GAME.BAS"})).exitStatus, 0);
  // The file found without regard to case holds the new text, under its own name and its
  // other link; no file of the name as typed appears.
  const std::string converted = kHeader + std::string(test::kSmallImageText);
  EXPECT_EQ(readFile(dir_ / "Game.Bas"), converted);
  EXPECT_EQ(readFile(dir_ / "other-link"), converted);
  EXPECT_EQ(test::filesIn(dir_.path()),
            (std::vector<std::string>{"GAME.VZ", "Game.Bas", "other-link"}));
  struct stat st;
  ASSERT_EQ(::stat((dir_ / "Game.Bas").c_str(), &st), 0);
  // The mask keeps the permission bits and drops the file type that st_mode also carries.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(st.st_nlink, 2u);
}

TEST_F(ProgramTest, TheWholeCorpusThroughTheProgram) {
  const std::string corpus = test::corpusDir();
  if (corpus.empty()) GTEST_SKIP() << "corpus of real programs not found beside the project";
  for (const auto& name : test::filesIn(corpus + "/basic", ".vz")) {
    // The input is named by its full path, while out.bas is relative and is written over again in
    // each pass.
    const ProgramResult result = run(replies({corpus + "/basic/" + name, "out.bas"}));
    EXPECT_EQ(result.exitStatus, 0) << name;
    // The expected text stands beside the input: the three characters of ".vz" are cut off and
    // ".bas" is put in their place.
    const std::string expected = corpus + "/basic/" + name.substr(0, name.size() - 3) + ".bas";
    EXPECT_EQ(readFile(dir_ / "out.bas"), readFile(expected)) << name;
  }
  // From here on the output must survive each run, so it starts from a known text.
  writeFile(dir_ / "out.bas", "kept");
  for (const auto& name : test::filesIn(corpus + "/machine-code", ".vz")) {
    const ProgramResult result = run(replies({corpus + "/machine-code/" + name, "out.bas"}));
    EXPECT_EQ(result.exitStatus, 1) << name;
    EXPECT_EQ(readFile(dir_ / "out.bas"), "kept") << name;
  }
}

}  // namespace
}  // namespace kelpra
