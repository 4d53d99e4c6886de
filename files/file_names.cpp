/*
 * Judges and compares file names purely as bytes, without asking the file system. Case folding
 * touches ASCII letters alone and ignores the locale; the case-blind pick builds on it and keeps
 * just its best candidate.
 */
#include "files/file_names.h"

#include <algorithm>

#include "core/failure_table.h"

namespace kelpra {

namespace {

// Where char is signed, bytes from 128 up would count as below 32 without the cast.
bool hasControlByte(std::string_view name) {
  return std::any_of(name.begin(), name.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 32; });
}

bool hasWildcard(std::string_view text) {
  return text.find_first_of("*?") != std::string_view::npos;
}

}  // namespace

char lowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

char upperAscii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

SplitName splitName(std::string_view name) {
  const auto slash = name.rfind('/');
  if (slash == std::string_view::npos) return {"", std::string(name)};
  return {std::string(name.substr(0, slash + 1)), std::string(name.substr(slash + 1))};
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return lowerAscii(x) == lowerAscii(y);
         });
}

std::optional<int> openNameFailure(std::string_view name) {
  if (name.empty()) return failures::kBadFileNameOrNumber;
  if (hasControlByte(name) || hasWildcard(splitName(name).last)) return failures::kBadFileName;
  return std::nullopt;
}

bool CaseBlindMatch::offer(std::string_view entry) {
  // An empty best_ equals no component, so this holds only after an exact match.
  if (best_ == component_) return false;
  if (!equalsIgnoringCase(entry, component_)) return true;
  if (entry == component_) {
    best_ = std::string(entry);
    return false;
  }
  // For "readme", "ReadMe" followed by "README" leaves "README", since 'E' sorts before 'e'.
  if (!best_ || entry < *best_) best_ = std::string(entry);
  return true;
}

}  // namespace kelpra
