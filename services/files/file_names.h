#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelpra {

// A name split at its last "/": the directory part keeps its "/", and is empty for a name
// in the current directory.
struct SplitName {
  std::string directory;
  std::string last;
};
SplitName splitName(std::string_view name);

// True when the text holds "*" or "?".
bool hasWildcard(std::string_view text);

// ASCII letters compare without regard to case; every other byte compares as itself.
bool equalsIgnoringCase(std::string_view a, std::string_view b);

// "*" matches any run of bytes, "?" any one byte, letters without regard to case.
bool matchesPattern(std::string_view pattern, std::string_view name);

// The failure number that a name gets before the file system is asked, if any.
std::optional<int> openNameFailure(std::string_view name);
std::optional<int> deleteNameFailure(std::string_view name);

// A name as found on disk: each component that does not exist as typed is replaced by the
// first entry of its directory, in byte order, that equals it without regard to case.
struct FoundName {
  std::string path;
  // The last component exists (possibly as a dangling link).
  bool exists = false;
  // The errno that stopped the lookup; none when it went through.
  std::optional<int> error;
};
FoundName findName(std::string_view name);

// The entries of a directory other than "." and "..", in byte order.
struct Listing {
  std::vector<std::string> entries;
  // The errno of a directory that could not be read.
  std::optional<int> error;
};
Listing listDirectory(const std::string& directory);

}  // namespace kelpra
