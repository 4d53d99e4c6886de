#include "app/command_line_signals.h"

#include "core/terminating_signal.h"

namespace kelpra {

namespace {

void noteTerminating(int signal) {
  noteTerminatingSignal(signal);
}

}  // namespace

CommandLineSignals::CommandLineSignals() {
  replaced_.replace(SIGPIPE, flagAction(SIG_IGN));
  replaced_.replace(SIGXFSZ, flagAction(SIG_IGN));
  std::vector<std::pair<int, ReplacedSignals::Handler>> noted = {{SIGINT, noteTerminating}};
  for (const int signal : kTerminatingSignals) noted.push_back({signal, noteTerminating});
  replaced_.replaceUnlessIgnored(noted);
}

}  // namespace kelpra
