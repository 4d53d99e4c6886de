#include "services/run_end/run_ends.h"

#include "services/core/failure_table.h"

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

void RunEnds::writeReport(const RunFailure& failure) {
  console_.lineEnd();
  console_.printAsIs(failureReportText(failure));
  console_.lineEnd();
}

EndCause RunEnds::endRun() {
  return endSteps(EndCause::Normal);
}

EndCause RunEnds::reportFailure(const RunFailure& failure) {
  writeReport(failure);
  return endSteps(EndCause::Failure);
}

EndCause RunEnds::breakRun() {
  console_.discardTypedAhead();
  console_.printAsIs("*Break*");
  return endSteps(EndCause::Break);
}

EndCause RunEnds::endSteps(EndCause cause) {
  while (true) {
    try {
      files_.closeAll();
      break;
    } catch (const RunFailure& failure) {
      // The file counts as closed; the rest are closed on the next pass.
      writeReport(failure);
      cause = EndCause::Failure;
    }
  }
  if (cause != EndCause::Normal && interactiveConsole_) waitForAnyKey();
  return cause;
}

void RunEnds::waitForAnyKey() {
  console_.lineEnd();
  console_.printAsIs(kKeyWaitText);
  console_.pause(kKeyWaitPauseMilliseconds);
  console_.readAnyKey();
  console_.lineEnd();
}

}  // namespace kelpra
