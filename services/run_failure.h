#pragma once

#include <string>
#include <version>
#if defined(__cpp_lib_source_location)
#include <source_location>
#endif

namespace kelpra {

// The call of a service operation in the conversion run. Each operation takes it as a last
// argument defaulted to CallSite::current(), so it is captured where the operation is called.
#if defined(__cpp_lib_source_location)
using CallSite = std::source_location;
#else
// For compilers whose library lacks std::source_location (clang 14 with libstdc++ 12).
class CallSite {
 public:
  static constexpr CallSite current(const char* function = __builtin_FUNCTION(),
                                    unsigned line = __builtin_LINE(),
                                    unsigned column = __builtin_COLUMN()) noexcept {
    return CallSite(function, line, column);
  }

  constexpr const char* function_name() const noexcept { return function_; }
  constexpr unsigned line() const noexcept { return line_; }
  constexpr unsigned column() const noexcept { return column_; }

 private:
  constexpr CallSite(const char* function, unsigned line, unsigned column)
      : function_(function), line_(line), column_(column) {}

  const char* function_;
  unsigned line_;
  unsigned column_;
};
#endif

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
