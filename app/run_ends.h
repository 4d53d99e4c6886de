#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "console/console.h"
#include "core/run_failure.h"
#include "core/run_outcome.h"
#include "files/file_table.h"

namespace kelpra {

// The fixed parts of the failure report.
inline constexpr std::string_view kModuleName = "KELPRA";
inline constexpr std::string_view kKeyWaitText = "Hit any key to return to system";

// The three ends of a run. Each goes through the end steps: every file still open is closed
// (a close that fails gets its own report), then, after a failure or a break at an
// interactive console, the key wait. They give how the run finally ended: a failing close
// turns a normal end into a failure.
class RunEnds {
 public:
  RunEnds(Console& console, FileTable& files, bool interactiveConsole)
      : console_(console), files_(files), interactiveConsole_(interactiveConsole) {}

  // Makes the run and ends it as it calls for: the normal end when it returns, the failure
  // end when it raises a RunFailure or runs out of memory, the break end on RunBreak. A
  // RunSignal passes through.
  RunOutcome endOf(const std::function<RunOutcome()>& run);

 private:
  // The normal end, after a run that converted or rejected its file; the failure end; the
  // break end.
  RunOutcome endRun(RunOutcome outcome);
  RunOutcome reportFailure(const RunFailure& failure);
  RunOutcome breakRun();
  void writeReport(const RunFailure& failure);
  RunOutcome endSteps(RunOutcome outcome);
  void waitForAnyKey();

  Console& console_;
  FileTable& files_;
  bool interactiveConsole_;
};

// The report line of a failure, without its line breaks.
std::string failureReportText(const RunFailure& failure);

}  // namespace kelpra
