#pragma once

#include "services/console/console.h"
#include "services/core/run_failure.h"
#include "services/files/file_table.h"

namespace kelpra {

// How a run ended; it decides the key wait.
enum class EndCause { Normal, Failure, Break };

// The fixed parts of the failure report.
inline constexpr std::string_view kModuleName = "KELPRA";
inline constexpr std::string_view kKeyWaitText = "Hit any key to return to system";

// The three ends of a run. Each goes through the end steps: every file still open is closed
// (a close that fails gets its own report), then, after a failure or a break at an
// interactive console, the key wait. They return the cause the run finally ended with: a
// failing close turns a normal end into a failure.
class RunEnds {
 public:
  RunEnds(Console& console, FileTable& files, bool interactiveConsole)
      : console_(console), files_(files), interactiveConsole_(interactiveConsole) {}

  EndCause endRun();
  EndCause reportFailure(const RunFailure& failure);
  EndCause breakRun();

 private:
  void writeReport(const RunFailure& failure);
  EndCause endSteps(EndCause cause);
  void waitForAnyKey();

  Console& console_;
  FileTable& files_;
  bool interactiveConsole_;
};

// The report line of a failure, without its line breaks.
std::string failureReportText(const RunFailure& failure);

}  // namespace kelpra
