#include "app/command_line_run.h"

#include <csignal>

#include "app/command_line.h"
#include "app/command_line_signals.h"
#include "app/file_conversions.h"
#include "core/run_failure.h"
#include "core/terminating_signal.h"

namespace kelpra {

namespace {

// The end of the conversions, by the signal that came during them, if any.
ProgramEnd endOfConversions(RunOutcome outcome, int signal) {
  if (signal == SIGINT) return {RunOutcome::Broken, 0};
  return {outcome, signal};
}

}  // namespace

std::string versionText() {
  return "kelpra " KELPRA_VERSION;
}

ProgramEnd runCommandLine(const std::vector<std::string>& arguments, FileSystem& fileSystem,
                          const StandardChannels& channels) {
  const CommandLine commandLine = parseCommandLine(arguments);
  if (std::holds_alternative<HelpWanted>(commandLine)) {
    writeText(channels.output, helpText());
    return {RunOutcome::Converted, 0};
  }
  if (std::holds_alternative<VersionWanted>(commandLine)) {
    writeLine(channels.output, versionText());
    return {RunOutcome::Converted, 0};
  }
  if (std::holds_alternative<UsageError>(commandLine)) {
    writeLine(channels.errors, kUsageLine);
    return {RunOutcome::Failed, 0};
  }
  const CommandLineSignals signals;
  try {
    const RunOutcome outcome =
        convertFiles(std::get<Conversions>(commandLine), fileSystem, channels);
    return endOfConversions(outcome, terminatingSignal());
  } catch (const RunSignal& caught) {
    return endOfConversions(RunOutcome::Failed, caught.signal);
  }
}

}  // namespace kelpra
