/*
 * Calls a run handed in as a function and turns its return or exception into a final outcome. Each
 * end passes through the same steps, which close the files before any key wait, so a failed close
 * can still change the outcome.
 */
#include "app/run_ends.h"

#include <new>

#include "core/failure_table.h"

namespace kelpra {

namespace {
// The pause before the key wait, so that a key pressed with the failure cannot answer it.
constexpr int kKeyWaitPauseMilliseconds = 200;
}  // namespace

std::string failureReportText(const RunFailure& failure) {
  std::string module(kModuleName);
  module.resize(8, ' ');
  return std::string(failureText(failure.number())) + " in " + "module " + module + " at address " +
         callSiteText(failure.site());
}

RunOutcome RunEnds::endOf(const std::function<RunOutcome()>& run) {
  try {
    const RunOutcome outcome = run();
    // Still inside the try, so a break raised during the normal end reaches breakRun; one raised
    // within a handler leaves this method.
    return endRun(outcome);
  } catch (const RunFailure& failure) {
    return reportFailure(failure);
  } catch (const RunBreak&) {
    return breakRun();
  } catch (const std::bad_alloc&) {
    return reportFailure(RunFailure(failures::kOutOfMemory, CallSite::current()));
  }
}

void RunEnds::writeReport(const RunFailure& failure) {
  console_.lineEnd();
  console_.printAsIs(failureReportText(failure));
  console_.lineEnd();
}

RunOutcome RunEnds::endRun(RunOutcome outcome) {
  return endSteps(outcome);
}

RunOutcome RunEnds::reportFailure(const RunFailure& failure) {
  writeReport(failure);
  return endSteps(RunOutcome::Failed);
}

RunOutcome RunEnds::breakRun() {
  // Keys typed before the break must not answer the key wait in endSteps.
  console_.discardTypedAhead();
  console_.printAsIs("*Break*");
  return endSteps(RunOutcome::Broken);
}

RunOutcome RunEnds::endSteps(RunOutcome outcome) {
  // Repeats until closeAll returns without a failure, which relies on each failed file being
  // dropped from the table.
  while (true) {
    try {
      files_.closeAll();
      break;
    } catch (const RunFailure& failure) {
      // The file counts as closed; the rest are closed on the next pass.
      writeReport(failure);
      // Replaces Broken as well as Converted or Rejected, and so also brings on the key wait
      // below.
      outcome = RunOutcome::Failed;
    }
  }
  const bool failedOrBroken = outcome == RunOutcome::Failed || outcome == RunOutcome::Broken;
  if (failedOrBroken && interactiveConsole_) waitForAnyKey();
  return outcome;
}

void RunEnds::waitForAnyKey() {
  console_.lineEnd();
  console_.printAsIs(kKeyWaitText);
  console_.pause(kKeyWaitPauseMilliseconds);
  console_.readAnyKey();
  console_.lineEnd();
}

}  // namespace kelpra
