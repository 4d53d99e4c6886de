#pragma once

#include <source_location>
#include <string>

namespace kelpra {

// The call of a service operation in the conversion run; each operation takes it as a
// defaulted last argument, so it is captured where the operation is called.
using CallSite = std::source_location;

// What a failing console or file operation raises instead of returning.
class RunFailure {
 public:
  RunFailure(int number, CallSite site) : number_(number), site_(site) {}

  // 1 to 255; selects the message text.
  int number() const { return number_; }
  const CallSite& site() const { return site_; }

 private:
  int number_;
  CallSite site_;
};

// What askLine raises when the interrupt key is typed at a prompt.
struct RunBreak {};

// What a console operation raises once a terminating signal (SIGTERM, SIGHUP, SIGQUIT)
// has arrived, so that the terminal is restored before the process dies of it.
struct RunSignal {
  int signal;
};

// The call site as one short text without line breaks: a hexadecimal address made of the
// calling function and its line and column.
std::string callSiteText(const CallSite& site);

}  // namespace kelpra
