/*
 * Checks names, matches them against patterns and finds them on disk without regard to case. The
 * name checks look only at the text, while findName walks the path component by component and
 * lists a directory only when a component is missing as typed. Failures come back as values, which
 * the file table turns into raised ones.
 */
#include "services/files/file_names.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "services/core/failure_table.h"
#include "services/core/system_call.h"

namespace kelpra {

namespace {

char lowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool hasControlByte(std::string_view name) {
  // Where char is signed, bytes from 128 up would be negative and pass for control bytes without
  // the cast.
  return std::any_of(name.begin(), name.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 32; });
}

// The first entry of the directory that equals the component without regard to case.
std::optional<std::string> caseBlindMatch(const std::string& directory,
                                          std::string_view component) {
  const Listing listing = listDirectory(directory.empty() ? std::string(".") : directory);
  for (const auto& entry : listing.entries) {
    if (equalsIgnoringCase(entry, component)) return entry;
  }
  return std::nullopt;
}

}  // namespace

SplitName splitName(std::string_view name) {
  const auto slash = name.rfind('/');
  if (slash == std::string_view::npos) return {"", std::string(name)};
  return {std::string(name.substr(0, slash + 1)), std::string(name.substr(slash + 1))};
}

bool hasWildcard(std::string_view text) {
  return text.find_first_of("*?") != std::string_view::npos;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  // The sizes are compared first because std::equal reads as many bytes of b as a has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return lowerAscii(x) == lowerAscii(y);
         });
}

bool matchesPattern(std::string_view pattern, std::string_view name) {
  // Iterative matcher with one backtrack point for the last "*".
  std::size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' || lowerAscii(pattern[p]) == lowerAscii(name[n]))) {
      ++p;
      ++n;
    } else if (starP != std::string_view::npos) {
      // On a mismatch the last "*" takes one byte more and matching resumes behind it: "*ab" on
      // "aab" fails at the second "a", then matches from there.
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::optional<int> openNameFailure(std::string_view name) {
  if (name.empty()) return failures::kBadFileNameOrNumber;
  if (hasControlByte(name) || hasWildcard(splitName(name).last)) return failures::kBadFileName;
  return std::nullopt;
}

std::optional<int> deleteNameFailure(std::string_view name) {
  // An empty name matches nothing.
  if (name.empty()) return failures::kFileNotFound;
  if (hasControlByte(name)) return failures::kBadFileName;
  return std::nullopt;
}

// With "docs/a.txt" on disk, "Docs/A.TXT" becomes "docs/" after the first round and "docs/a.txt"
// after the second.
FoundName findName(std::string_view name) {
  FoundName found;
  std::size_t start = 0;
  if (!name.empty() && name.front() == '/') {
    found.path = "/";
    start = 1;
  }
  while (true) {
    const auto slash = name.find('/', start);
    const bool last = slash == std::string_view::npos;
    const std::string_view component =
        name.substr(start, last ? std::string_view::npos : slash - start);
    std::string candidate = found.path + std::string(component);
    if (!component.empty() && component != "." && component != "..") {
      struct stat st;
      const auto status = retryInterrupted([&] { return ::lstat(candidate.c_str(), &st); });
      if (status.ok()) {
        found.exists = true;
      } else if (status.error == ENOENT) {
        const auto match = caseBlindMatch(found.path, component);
        found.exists = match.has_value();
        // A missing directory ends the lookup with ENOENT; a missing last component is returned as
        // typed without an error, so that a caller can create it.
        if (match) {
          candidate = found.path + *match;
        } else if (!last) {
          found.path = candidate;
          found.error = ENOENT;
          return found;
        }
      } else {
        found.path = candidate;
        found.exists = false;
        found.error = status.error;
        return found;
      }
    } else {
      // Empty components, "." and ".." are kept without asking the system. A directory part such
      // as "docs/" thus keeps its "/", which deleteFile needs when it appends entries.
      found.exists = true;
    }
    if (last) {
      found.path = candidate;
      return found;
    }
    found.path = candidate + "/";
    start = slash + 1;
  }
}

Listing listDirectory(const std::string& directory) {
  Listing listing;
  DIR* dir = ::opendir(directory.c_str());
  if (dir == nullptr) {
    listing.error = errno;
    return listing;
  }
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view entryName = entry->d_name;
    if (entryName != "." && entryName != "..") listing.entries.emplace_back(entryName);
  }
  ::closedir(dir);
  // readdir promises no order; sorting makes the case-blind choice repeatable, with "README"
  // before "readme".
  std::sort(listing.entries.begin(), listing.entries.end());
  return listing;
}

}  // namespace kelpra
