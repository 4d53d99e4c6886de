#pragma once

#include "core/call_site.h"

namespace kelpra {

// What a failing console or file operation raises instead of returning.
class RunFailure {
 public:
  RunFailure(int number, CallSite site) : number_(number), site_(site) {}

  // 1 to 255; selects the message text (see failure_table.h).
  int number() const { return number_; }
  const CallSite& site() const { return site_; }

 private:
  int number_;
  CallSite site_;
};

// What askLine raises when the interrupt key is typed at a prompt.
struct RunBreak {};

// What the run raises once a terminating signal (SIGTERM, SIGHUP, SIGQUIT) has arrived, so
// that the terminal is restored and the files are closed before the process dies of it.
struct RunSignal {
  int signal;
};

}  // namespace kelpra
