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

// The call site as one short text without line breaks, "SSSS:OOOO": a segment made from the
// calling function and an offset made from the line and column of the call.
std::string callSiteText(const CallSite& site);

}  // namespace kelpra
