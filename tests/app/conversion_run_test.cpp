// Whole runs in this process: the conversion run and its end on the scripted console and a
// file system in memory, with faults injected where the run meets the file system.
#include "app/conversion_run.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include "app/run_ends.h"
#include "converter/detokeniser.h"
#include "converter/vz_image.h"
#include "core/terminating_signal.h"
#include "tests/support/child_process.h"
#include "tests/support/dialogue_texts.h"
#include "tests/support/in_process_run.h"
#include "tests/support/memory_file_system.h"
#include "tests/support/program_image.h"

namespace kelpra {
namespace {

using test::kConverted;
using test::kConverting;
using test::MemoryFileSystem;
using test::questions;
using test::rejection;
using test::replies;
using test::runInProcess;
using Call = MemoryFileSystem::Call;

// The report line that the transcript ends with, from its line break on, without the call
// site.
std::string reportOf(const std::string& output) {
  const auto start = output.rfind("\r\n", output.size() - 3);
  const auto address = output.find(" at address ", start);
  return output.substr(start, address == std::string::npos ? address : address - start);
}

class ConversionRunTest : public ::testing::Test {
 protected:
  ConversionRunTest() {
    fs_.addFile("GAME.VZ", test::smallImage());
    fs_.addFile("GAME.BAS", "10 PRINT \"A TEXT FILE\"\r\n");
    fs_.addFile("OLD.BAS", std::string(3000, 'o'));
  }
  // Every name in the working directory, so that no file can appear unseen.
  std::vector<std::string> names() const { return fs_.entriesOf("."); }

  MemoryFileSystem fs_;
  const std::vector<std::string> before_ = {"GAME.VZ", "GAME.BAS", "OLD.BAS"};
};

TEST_F(ConversionRunTest, AProgramIsConverted) {
  const auto run = runInProcess(fs_, replies({"game.vz", "OLD.BAS"}));
  EXPECT_EQ(run.outcome, RunOutcome::Converted);
  EXPECT_EQ(run.output, questions("game.vz", "OLD.BAS") + kConverting);
  EXPECT_EQ(fs_.bytesOf("OLD.BAS"), kConverted);
  EXPECT_EQ(fs_.bytesOf("GAME.VZ"), test::smallImage());
  EXPECT_EQ(fs_.openHandles(), 0u);
}

TEST_F(ConversionRunTest, WhatIsNoProgramLeavesTheOutputAsItWasAndMakesNoFile) {
  fs_.addFile("EMPTY.VZ", "");
  fs_.addFile("CODE.VZ", test::ProgramImage(241).line(10, "A").endLink().bytes());
  fs_.addFile("SHORT.VZ", std::string(21, '\xf0'));
  fs_.addLink("DANGLING.VZ", "nowhere.vz");
  const struct {
    const char* what;
    std::string input;
    std::string output;
  } cases[] = {
      {"the names swapped: the text as the input, the image as the output", "GAME.BAS", "GAME.VZ"},
      {"a missing input", "MISSING.VZ", "OLD.BAS"},
      {"a missing input and a new output", "MISSING.VZ", "NEW.BAS"},
      {"an empty input", "EMPTY.VZ", "OLD.BAS"},
      {"machine code", "CODE.VZ", "OLD.BAS"},
      {"an input that ends before its type byte", "SHORT.VZ", "OLD.BAS"},
      {"a link to nothing as the input", "DANGLING.VZ", "OLD.BAS"},
      {"an output that could not be opened", "MISSING.VZ", "nowhere/x.bas"},
  };
  for (const auto& c : cases) {
    const auto entries = names();
    const auto outputBytes = fs_.bytesOf(c.output);
    const auto run = runInProcess(fs_, replies({c.input, c.output}));
    EXPECT_EQ(run.outcome, RunOutcome::Rejected) << c.what;
    EXPECT_EQ(run.output, questions(c.input, c.output) + rejection(c.input)) << c.what;
    EXPECT_EQ(fs_.bytesOf(c.output), outputBytes) << c.what;
    EXPECT_EQ(names(), entries) << c.what;
    EXPECT_TRUE(fs_.writes().empty()) << c.what;
    EXPECT_EQ(fs_.openHandles(), 0u) << c.what;
  }
  EXPECT_EQ(fs_.bytesOf("GAME.VZ"), test::smallImage());
}

TEST_F(ConversionRunTest, AnInputThatCannotBeReadIsRefusedBeforeTheOutputIsTouched) {
  fs_.addFile("LOCKED.VZ", test::smallImage(), 0200);
  fs_.addDirectory("ADIR");
  fs_.addOther("DEVICE");
  fs_.addLink("LOOP", "LOOP");
  const struct {
    std::string input;
    std::string report;
  } cases[] = {
      {"LOCKED.VZ", "\r\nPath/File access error in module KELPRA  "},
      {"ADIR", "\r\nPath/File access error in module KELPRA  "},
      {"DEVICE", "\r\nBad file mode in module KELPRA  "},
      {"LOOP", "\r\nPath/File access error in module KELPRA  "},
      {"nowhere/GAME.VZ", "\r\nPath not found in module KELPRA  "},
      {"GAME.VZ/x", "\r\nPath not found in module KELPRA  "},
      {"*.VZ", "\r\nBad file name in module KELPRA  "},
      {"", "\r\nBad file name or number in module KELPRA  "},
  };
  for (const auto& c : cases) {
    const auto entries = names();
    const auto run = runInProcess(fs_, replies({c.input, "OLD.BAS"}));
    EXPECT_EQ(run.outcome, RunOutcome::Failed) << c.input;
    EXPECT_EQ(run.output.substr(0, questions(c.input, "OLD.BAS").size()),
              questions(c.input, "OLD.BAS"))
        << c.input;
    EXPECT_EQ(reportOf(run.output), c.report) << c.input << ": " << run.output;
    EXPECT_EQ(fs_.bytesOf("OLD.BAS"), std::string(3000, 'o')) << c.input;
    EXPECT_EQ(names(), entries) << c.input;
    EXPECT_EQ(fs_.openHandles(), 0u) << c.input;
  }
}

TEST_F(ConversionRunTest, ANameReplacedBetweenTheCheckAndTheOpenIsRefusedUntouched) {
  for (const std::string replaced : {"GAME.VZ", "OLD.BAS", "NEW.BAS"}) {
    MemoryFileSystem fs;
    fs.addFile("GAME.VZ", test::smallImage());
    fs.addFile("OLD.BAS", "old");
    // When the run opens the name, another file stands there.
    fs.fault = [&](Call call, std::size_t, const std::string& path) {
      if (call == Call::Open && path == replaced) {
        if (fs.bytesOf(path)) fs.remove(path);
        fs.addFile(path, test::smallImage() + "another file");
      }
      return 0;
    };
    const std::string output = replaced == "NEW.BAS" ? "NEW.BAS" : "OLD.BAS";
    const auto run = runInProcess(fs, replies({"GAME.VZ", output}));
    EXPECT_EQ(run.outcome, RunOutcome::Failed) << replaced;
    EXPECT_EQ(reportOf(run.output), "\r\nPath/File access error in module KELPRA  ") << replaced;
    EXPECT_EQ(fs.bytesOf(replaced), test::smallImage() + "another file") << replaced;
    EXPECT_TRUE(fs.writes().empty()) << replaced;
    EXPECT_EQ(fs.openHandles(), 0u) << replaced;
  }
}

TEST_F(ConversionRunTest, TheSameFileUnderAnotherNameIsAskedForAgain) {
  fs_.addLink("LINK.BAS", "GAME.VZ");
  const auto run = runInProcess(fs_, "GAME.VZ\r\ngame.vz\r\nlink.bas\r\nNEW.BAS\r\n");
  const std::string refusal = "\r\nOutput file must differ from the input file\r\n";
  EXPECT_EQ(run.outcome, RunOutcome::Converted);
  EXPECT_EQ(run.output, questions("GAME.VZ", "game.vz") + refusal +
                            "Name of .BAS output file? link.bas\r\n" + refusal +
                            "Name of .BAS output file? NEW.BAS\r\n" + kConverting);
  EXPECT_EQ(fs_.bytesOf("GAME.VZ"), test::smallImage());
  EXPECT_EQ(fs_.bytesOf("NEW.BAS"), kConverted);
}

TEST_F(ConversionRunTest, ANewOutputBesideManyFilesListsTheDirectoryOnce) {
  for (int i = 0; i < 500; ++i) fs_.addFile("PROG" + std::to_string(i) + ".VZ", "");
  const std::size_t before = fs_.listings();
  EXPECT_EQ(runInProcess(fs_, replies({"GAME.VZ", "NEWGAME.bas"})).outcome, RunOutcome::Converted);
  EXPECT_EQ(fs_.listings() - before, 1u);
  EXPECT_EQ(fs_.bytesOf("NEWGAME.bas"), kConverted);
  EXPECT_EQ(fs_.bytesOf("GAME.BAS"), "10 PRINT \"A TEXT FILE\"\r\n");
}

TEST_F(ConversionRunTest, AFailingCloseAtTheEndIsReportedAndWaitsForAKeyAtATerminal) {
  const struct {
    const char* what;
    std::string input;
    RunOutcome otherwise;
  } cases[] = {
      {"converted", "GAME.VZ", RunOutcome::Converted},
      {"rejected", "GAME.BAS", RunOutcome::Rejected},
  };
  for (const bool atTerminal : {false, true}) {
    for (const auto& c : cases) {
      MemoryFileSystem fs;
      fs.addFile("GAME.VZ", test::smallImage());
      fs.addFile("GAME.BAS", "text");
      fs.fault = [](Call call, std::size_t index, const std::string&) {
        return call == Call::Close && index == 0 ? EIO : 0;
      };
      const auto run = runInProcess(fs, replies({c.input, "OUT.BAS"}) + "k", atTerminal);
      EXPECT_EQ(run.outcome, RunOutcome::Failed) << c.what;
      EXPECT_NE(run.output.find("Device I/O error in module KELPRA   at address "),
                std::string::npos)
          << c.what;
      EXPECT_EQ(run.output.find(kKeyWaitText) != std::string::npos, atTerminal) << c.what;
      EXPECT_EQ(fs.openHandles(), 0u) << c.what;
      if (c.otherwise == RunOutcome::Converted) {
        EXPECT_EQ(fs.bytesOf("OUT.BAS"), kConverted) << c.what;
      } else {
        EXPECT_FALSE(fs.bytesOf("OUT.BAS")) << c.what;
      }
    }
  }
}

// A program of one long line of letters, across several windows of the walk.
struct LongLine {
  LongLine() {
    for (std::size_t i = 0; i < 3 * kBlockSize + 1000; ++i)
      letters += static_cast<char>('A' + i % 26);
    image = test::ProgramImage().line(10, letters).endLink().bytes();
  }
  // The output once the walk has translated the first `windows` windows: after the last one,
  // the line's end too.
  std::string outputAfter(std::size_t windows) const {
    const std::string end = windows * kBlockSize >= letters.size() ? "\r\n" : "";
    return std::string(kHeaderLine) + "10 " + letters.substr(0, windows * kBlockSize) + end;
  }
  std::string letters;
  std::string image;
};

// The reads of a run of the long line: the type byte, the two bytes of the first line
// number, then one window after the other.
constexpr std::size_t kFirstWindowRead = 3;

TEST_F(ConversionRunTest, AFailedReadKeepsAllTheTextTranslatedBeforeIt) {
  const LongLine program;
  for (std::size_t window = 0; window < 4; ++window) {
    MemoryFileSystem fs;
    fs.addFile("LONG.VZ", program.image);
    fs.fault = [&](Call call, std::size_t index, const std::string&) {
      return call == Call::Read && index == kFirstWindowRead + window ? EIO : 0;
    };
    const auto run = runInProcess(fs, replies({"LONG.VZ", "LONG.BAS"}));
    EXPECT_EQ(run.outcome, RunOutcome::Failed) << window;
    EXPECT_EQ(reportOf(run.output), "\r\nDevice I/O error in module KELPRA  ") << window;
    EXPECT_EQ(fs.bytesOf("LONG.BAS"), program.outputAfter(window)) << window;
    // The header line, then runs that end at block boundaries but for the last.
    const auto& writes = fs.writes();
    for (std::size_t i = 1; i + 1 < writes.size(); ++i) {
      EXPECT_EQ((writes[i].offset + static_cast<std::int64_t>(writes[i].size)) %
                    static_cast<std::int64_t>(kBlockSize),
                0)
          << window << " " << i;
    }
  }
}

TEST_F(ConversionRunTest, AFailedReadOfTheTypeByteLeavesTheOutputAlone) {
  fs_.fault = [](Call call, std::size_t index, const std::string&) {
    return call == Call::Read && index == 0 ? EIO : 0;
  };
  const auto run = runInProcess(fs_, replies({"GAME.VZ", "OLD.BAS"}));
  EXPECT_EQ(run.outcome, RunOutcome::Failed);
  EXPECT_EQ(run.output.substr(0, questions("GAME.VZ", "OLD.BAS").size() + 2),
            questions("GAME.VZ", "OLD.BAS") + "\r\n");
  EXPECT_EQ(fs_.bytesOf("OLD.BAS"), std::string(3000, 'o'));
  EXPECT_EQ(names(), before_);
}

// A terminating signal that comes while the names are looked up, the input is opened or its
// type byte read ends the run before the output is touched: it stays as it was, and no
// conversion is announced.
TEST_F(ConversionRunTest, ATerminatingSignalBeforeTheOutputIsOpenedLeavesItAlone) {
  const struct {
    const char* what;
    Call call;
    const char* path;
  } cases[] = {
      {"the output's name looked up", Call::Status, "OLD.BAS"},
      {"the input opened", Call::Open, "GAME.VZ"},
      {"the type byte read", Call::Read, "GAME.VZ"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(test::inChild([&] {
                fs_.fault = [&](Call call, std::size_t, const std::string& path) {
                  if (call == c.call && path == c.path) noteTerminatingSignal(SIGTERM);
                  return 0;
                };
                const auto run = runInProcess(fs_, replies({"GAME.VZ", "OLD.BAS"}));
                return run.signal == SIGTERM && fs_.bytesOf("OLD.BAS") == std::string(3000, 'o') &&
                       names() == before_ && run.output.find("Converting") == std::string::npos &&
                       fs_.openHandles() == 0;
              }),
              0)
        << c.what;
  }
}

// An input that another program shortens or lengthens while it is converted: the run fails
// with "Input past end of file" and makes up no byte; the text translated from the bytes
// read before stays written.
TEST_F(ConversionRunTest, AnInputThatChangesWhileItIsReadIsAFailure) {
  const LongLine program;
  const struct {
    const char* what;
    std::size_t changedAtRead;
    std::string changedTo;
    std::string output;
  } cases[] = {
      {"cut short in the second window", kFirstWindowRead + 1,
       program.image.substr(0, kBlockSize + 100), program.outputAfter(1)},
      {"emptied before the last window", kFirstWindowRead + 3, "", program.outputAfter(3)},
      // Read as it was when it was opened: the whole program, its end link's number 0 too.
      {"grown during the walk", kFirstWindowRead + 1, program.image + program.image,
       program.outputAfter(5) + "0 "},
  };
  for (const auto& c : cases) {
    MemoryFileSystem fs;
    fs.addFile("LONG.VZ", program.image);
    fs.fault = [&](Call call, std::size_t index, const std::string&) {
      if (call == Call::Read && index == c.changedAtRead) fs.setBytes("LONG.VZ", c.changedTo);
      return 0;
    };
    const auto run = runInProcess(fs, replies({"LONG.VZ", "LONG.BAS"}));
    EXPECT_EQ(run.outcome, RunOutcome::Failed) << c.what;
    EXPECT_EQ(reportOf(run.output), "\r\nInput past end of file in module KELPRA  ") << c.what;
    const std::string output = fs.bytesOf("LONG.BAS").value_or("");
    EXPECT_EQ(output.size(), c.output.size()) << c.what;
    EXPECT_TRUE(output == c.output) << c.what;
    EXPECT_EQ(fs.openHandles(), 0u) << c.what;
  }
}

// The files of the run's own standard input and output are refused as its output, as the
// input's own name is; a file that another run is writing is refused too, and left alone.
TEST_F(ConversionRunTest, TheRunsOwnStreamsAndAFileAnotherRunWritesAreNoOutput) {
  fs_.addFile("transcript.txt", "the transcript so far");
  fs_.standardStreamPaths = {"transcript.txt"};
  const auto run = runInProcess(fs_, replies({"GAME.VZ", "TRANSCRIPT.TXT", "NEW.BAS"}));
  EXPECT_EQ(run.outcome, RunOutcome::Converted);
  EXPECT_EQ(run.output, questions("GAME.VZ", "TRANSCRIPT.TXT") + "\r\n" + test::kRefusal + "\r\n" +
                            test::kSecondPrompt + "NEW.BAS\r\n" + kConverting);
  EXPECT_EQ(fs_.bytesOf("transcript.txt"), "the transcript so far");
  EXPECT_EQ(fs_.bytesOf("NEW.BAS"), kConverted);

  fs_.lockAsAnotherRun("OLD.BAS");
  const auto second = runInProcess(fs_, replies({"GAME.VZ", "OLD.BAS"}));
  EXPECT_EQ(second.outcome, RunOutcome::Failed);
  EXPECT_EQ(reportOf(second.output), "\r\nFile already open in module KELPRA  ");
  EXPECT_EQ(fs_.bytesOf("OLD.BAS"), std::string(3000, 'o'));
  EXPECT_EQ(fs_.openHandles(), 0u);
}

// After the output refused a write, nothing more is written to it: the text that was still
// to go is not tried again, and the failure reported is the refusal.
TEST_F(ConversionRunTest, AWriteTheOutputRefusedIsNotTriedAgain) {
  const LongLine program;
  MemoryFileSystem fs;
  fs.addFile("LONG.VZ", program.image);
  std::size_t writes = 0;
  fs.fault = [&](Call call, std::size_t index, const std::string&) {
    if (call != Call::Write) return 0;
    ++writes;
    // The header line, the first run, then the second run refused.
    return index == 2 ? EIO : 0;
  };
  const auto run = runInProcess(fs, replies({"LONG.VZ", "LONG.BAS"}));
  EXPECT_EQ(run.outcome, RunOutcome::Failed);
  EXPECT_EQ(reportOf(run.output), "\r\nDevice I/O error in module KELPRA  ");
  EXPECT_EQ(writes, 3u);
  EXPECT_EQ(fs.bytesOf("LONG.BAS"), program.outputAfter(5).substr(0, kBlockSize));
  EXPECT_EQ(fs.openHandles(), 0u);
}

// A terminating signal ends the conversion at once: what was written before it came stays,
// and nothing is written after it, not even the text already translated.
TEST_F(ConversionRunTest, ATerminatingSignalEndsTheWritingAtOnce) {
  const LongLine program;
  for (std::size_t window = 0; window < 4; ++window) {
    // The signal's note stays in the process, so each run has a process of its own.
    EXPECT_EQ(test::inChild([&] {
                MemoryFileSystem fs;
                fs.addFile("LONG.VZ", program.image);
                std::optional<std::string> before;
                fs.fault = [&](Call call, std::size_t index, const std::string&) {
                  if (call == Call::Read && index == kFirstWindowRead + window) {
                    before = fs.bytesOf("LONG.BAS");
                    noteTerminatingSignal(SIGTERM);
                  }
                  return 0;
                };
                const auto run = runInProcess(fs, replies({"LONG.VZ", "LONG.BAS"}));
                const std::string full = program.outputAfter(5);
                return run.signal == SIGTERM && before && fs.bytesOf("LONG.BAS") == before &&
                       full.compare(0, before->size(), *before) == 0 &&
                       before->size() >= kHeaderLine.size() && fs.openHandles() == 0;
              }),
              0)
        << window;
  }
}

}  // namespace
}  // namespace kelpra
