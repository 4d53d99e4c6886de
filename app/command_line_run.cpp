#include "app/command_line_run.h"

#include <csignal>

#include "app/command_line.h"
#include "app/command_line_signals.h"
#include "app/file_conversions.h"
#include "core/failure_table.h"
#include "core/run_failure.h"
#include "core/terminating_signal.h"

namespace kelpra {

namespace {

// The end of the conversions, by the signal that came during them, if any. A closed pipe that
// was ignored when the run started stays ignored: the run that met one is a failure.
ProgramEnd endOfConversions(RunOutcome outcome, int signal, const CommandLineSignals& signals) {
  if (signal == SIGINT) return {RunOutcome::Broken, 0};
  if (signal == SIGPIPE && signals.closedPipeIgnored()) return {RunOutcome::Failed, 0};
  return {outcome, signal};
}

// The end after the help or the version was written: a failure when standard output did not
// take it.
ProgramEnd shown(int failure, const StandardChannels& channels) {
  if (failure == 0) return {RunOutcome::Converted, 0};
  writeLine(channels.errors, "kelpra: standard output: " + std::string(failureText(failure)));
  return {RunOutcome::Failed, 0};
}

}  // namespace

std::string versionText() {
  return "kelpra " KELPRA_VERSION;
}

ProgramEnd runCommandLine(const std::vector<std::string>& arguments, FileSystem& fileSystem,
                          const StandardChannels& channels) {
  const CommandLine commandLine = parseCommandLine(arguments);
  if (std::holds_alternative<HelpWanted>(commandLine)) {
    return shown(writeText(channels.output, helpText()), channels);
  }
  if (std::holds_alternative<VersionWanted>(commandLine)) {
    return shown(writeLine(channels.output, versionText()), channels);
  }
  if (const auto* error = std::get_if<UsageError>(&commandLine)) {
    writeLine(channels.errors, "kelpra: " + error->reason);
    writeLine(channels.errors, kUsageLine);
    return {RunOutcome::Failed, 0};
  }
  const CommandLineSignals signals;
  try {
    const RunOutcome outcome =
        convertFiles(std::get<Conversions>(commandLine), fileSystem, channels);
    return endOfConversions(outcome, terminatingSignal(), signals);
  } catch (const RunSignal& caught) {
    return endOfConversions(RunOutcome::Failed, caught.signal, signals);
  }
}

}  // namespace kelpra
