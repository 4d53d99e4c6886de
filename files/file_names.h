#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kelpra {

// A name split at its last "/": the directory part keeps its "/", and is empty for a name
// in the current directory.
struct SplitName {
  std::string directory;
  std::string last;
};
SplitName splitName(std::string_view name);

// The byte in lower or upper case, for ASCII letters; every other byte as it is.
char lowerAscii(char c);
char upperAscii(char c);

// ASCII letters compare without regard to case; every other byte compares as itself.
bool equalsIgnoringCase(std::string_view a, std::string_view b);

// The failure number that a name to open gets before the file system is asked, if any: an
// empty name, a byte below 32, or "*" or "?" in its last component.
std::optional<int> openNameFailure(std::string_view name);

// The entry of a directory that a component names without regard to case, picked from the
// entries as the directory lists them, in any order, without keeping or sorting them: the
// entry equal to the component wins, else the first in byte order of those equal to it
// without regard to case.
class CaseBlindMatch {
 public:
  explicit CaseBlindMatch(std::string_view component) : component_(component) {}

  // Takes one entry; false once the exact match has come, when no other can win.
  bool offer(std::string_view entry);
  const std::optional<std::string>& best() const { return best_; }

 private:
  std::string component_;
  std::optional<std::string> best_;
};

}  // namespace kelpra
