/*
 * Runs a callable through RunEnds and checks what comes out of each way it can end: the outcome,
 * the text on the console, the wait for a key and the files left open. The helper Ends opens two
 * files inside the wrapped call before the case's own code runs, so a throw always meets open
 * files. An outcome that is returned passes through, while an exception is turned into one. The
 * last test leaves RunEnds out and checks the report text for each row of the failure table.
 */
#include "app/run_ends.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <new>
#include <string>

#include "core/failure_table.h"
#include "tests/support/memory_file_system.h"
#include "tests/support/scripted_console_io.h"

namespace kelpra {
namespace {

using test::MemoryFileSystem;
using test::ScriptedConsoleIo;

// The ends of a run on the scripted console, with two files open on a file system in memory.
struct Ends {
  explicit Ends(bool atTerminal)
      : io(atTerminal, atTerminal, atTerminal, "k"), atTerminal(atTerminal) {
    fs.addFile("in.vz", "in");
    fs.addFile("out.bas", "out");
  }
  // The given outcome is returned only if run does not throw. The table is local to this call
  // while fs belongs to the struct, so the handles can still be counted afterwards.
  RunOutcome end(const std::function<void()>& run, RunOutcome outcome = RunOutcome::Converted) {
    FileTable files(fs);
    RunEnds ends(console, files, atTerminal);
    return ends.endOf([&] {
      files.openToRead(files.resolve("in.vz"));
      files.openEmptied(files.resolve("out.bas"));
      run();
      return outcome;
    });
  }
  MemoryFileSystem fs;
  ScriptedConsoleIo io;
  // Built from io, so it must stay declared after it: members are initialised in the order of
  // their declaration.
  Console console{io};
  bool atTerminal;
};

// An empty part is found in any text, so a case with nothing to say passes this check.
bool holds(const std::string& text, std::string_view part) {
  return text.find(part) != std::string::npos;
}

TEST(RunEnds, EachWayARunEnds) {
  const struct {
    const char* what;
    std::function<void()> run;
    RunOutcome given;
    RunOutcome outcome;
    const char* said;
  } cases[] = {
      {"converted", [] {}, RunOutcome::Converted, RunOutcome::Converted, ""},
      {"rejected", [] {}, RunOutcome::Rejected, RunOutcome::Rejected, ""},
      {"a failure", [] { throw RunFailure(failures::kDiskFull, CallSite::current()); },
       RunOutcome::Converted, RunOutcome::Failed, "Disk full in module KELPRA   at address "},
      {"a break", [] { throw RunBreak{}; }, RunOutcome::Converted, RunOutcome::Broken, "*Break*"},
      {"no memory left", [] { throw std::bad_alloc(); }, RunOutcome::Converted, RunOutcome::Failed,
       "Out of memory in module KELPRA"},
  };
  for (const bool atTerminal : {false, true}) {
    for (const auto& c : cases) {
      // A new console for each case, so that text from an earlier one cannot satisfy the search.
      Ends ends(atTerminal);
      EXPECT_EQ(ends.end(c.run, c.given), c.outcome) << c.what;
      EXPECT_TRUE(holds(ends.io.output, c.said)) << c.what << ": " << ends.io.output;
      // Only a failure or a break waits for a key, and only at a terminal; a rejection ends
      // without the wait.
      const bool waits = c.outcome == RunOutcome::Failed || c.outcome == RunOutcome::Broken;
      EXPECT_EQ(holds(ends.io.output, kKeyWaitText), waits && atTerminal) << c.what;
      EXPECT_EQ(ends.fs.openHandles(), 0u) << c.what;
    }
  }
}

TEST(RunEnds, AFailingCloseGetsItsReportAndTheRestAreClosed) {
  for (const RunOutcome outcome : {RunOutcome::Converted, RunOutcome::Rejected}) {
    Ends ends(true);
    // The hook gives an errno for each close and 0, no fault, for the other calls, so opening
    // still works.
    ends.fs.fault = [](MemoryFileSystem::Call call, std::size_t, const std::string&) {
      return call == MemoryFileSystem::Call::Close ? EIO : 0;
    };
    EXPECT_EQ(ends.end([] {}, outcome), RunOutcome::Failed);
    const std::string report = "Device I/O error in module KELPRA   at address ";
    const std::size_t first = ends.io.output.find(report);
    ASSERT_NE(first, std::string::npos) << ends.io.output;
    EXPECT_NE(ends.io.output.find(report, first + 1), std::string::npos) << "one for each file";
    // The first and the last place are the same, so two failing closes do not ask for a key twice.
    EXPECT_EQ(ends.io.output.find(kKeyWaitText), ends.io.output.rfind(kKeyWaitText));
    EXPECT_GT(ends.io.output.find(kKeyWaitText), ends.io.output.rfind(report));
    EXPECT_EQ(ends.fs.openHandles(), 0u);
  }
}

TEST(FailureReport, EveryReportFitsOneRowWithTheModuleInItsField) {
  for (const FailureRow& row : failureRows()) {
    const std::string report = failureReportText(RunFailure(row.number, CallSite::current()));
    // The fixed words after the message take 31 columns and an address like 01AB:23CD takes nine,
    // which leaves 40 of the 80 for the message.
    EXPECT_LE(report.size(), 80u) << row.name;
    EXPECT_EQ(report.find_first_of("\r\n"), std::string::npos) << row.name;
    const std::string start = std::string(row.message) + " in module KELPRA   at address ";
    EXPECT_EQ(report.substr(0, start.size()), start) << row.name;
  }
}

}  // namespace
}  // namespace kelpra
