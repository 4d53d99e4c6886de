#include "files/resolved_name.h"

#include <cerrno>
#include <cstdint>
#include <vector>

#include "core/failure_table.h"
#include "files/file_names.h"
#include "files/system_failures.h"

namespace kelpra {

namespace {

// As many links as the system follows in one name.
constexpr int kMostLinks = 40;

bool isPlainComponent(std::string_view component) {
  return !component.empty() && component != "." && component != "..";
}

// What trying one spelling costs, about, in entries of a listing: a name looked up that is not
// there against an entry read from a large directory.
constexpr std::int64_t kSpellingCostInEntries = 4;
// The bytes a directory's size grows by with each entry, about, on the usual file systems.
constexpr std::int64_t kDirectoryBytesPerEntry = 32;
// Names with more letters than this are always found in a listing.
constexpr std::size_t kMostSpelledLetters = 16;

// The positions of the component's letters, whose other case a spelling may hold.
std::vector<std::size_t> lettersOf(std::string_view component) {
  std::vector<std::size_t> letters;
  for (std::size_t i = 0; i < component.size(); ++i) {
    if (lowerAscii(component[i]) != upperAscii(component[i])) letters.push_back(i);
  }
  return letters;
}

// True when trying every spelling of the component costs less than listing the directory:
// a short name in a large directory.
bool spellingBeatsListing(FileSystem& fileSystem, const std::string& directory,
                          std::size_t letters) {
  if (letters > kMostSpelledLetters) return false;
  const auto listed = fileSystem.status(directory.empty() ? "." : directory, true);
  return listed.ok() && listed.value.size / kDirectoryBytesPerEntry >=
                            (std::int64_t{1} << letters) * kSpellingCostInEntries;
}

// The entry that a listing would find for the component (the exact spelling is not there),
// found by trying its other spellings in byte order instead. Nullopt (the outer one) when
// there are too many to try, or when a try fails for another reason than a missing name.
std::optional<std::optional<std::string>> spelledEntry(FileSystem& fileSystem,
                                                       const std::string& directory,
                                                       std::string_view component) {
  const std::vector<std::size_t> letters = lettersOf(component);
  if (letters.size() > kMostSpelledLetters) return std::nullopt;
  const std::uint32_t spellings = 1u << letters.size();
  // Upper case sorts before lower case, so the spellings counted up with a bit for each letter
  // (0 upper, 1 lower, the first letter highest) come in byte order.
  std::string spelling(component);
  for (std::uint32_t bits = 0; bits < spellings; ++bits) {
    for (std::size_t j = 0; j < letters.size(); ++j) {
      const char letter = component[letters[j]];
      const bool lower = (bits >> (letters.size() - 1 - j)) & 1u;
      spelling[letters[j]] = lower ? lowerAscii(letter) : upperAscii(letter);
    }
    if (spelling == component) continue;
    const auto status = fileSystem.status(directory + spelling, false);
    if (status.ok()) return std::optional<std::string>(spelling);
    if (status.error != ENOENT) return std::nullopt;
  }
  return std::optional<std::string>();
}

// The entry of the directory that the component names without regard to case, if any, from
// one listing of it or from its spellings, whichever costs less. A directory that may be
// searched but not listed is searched by spellings too; where they are too many, or fail as
// well, the lookup fails with the listing's error: a name is never taken for missing where
// another spelling of it may stand unseen.
FsResult<std::optional<std::string>> caseBlindEntry(FileSystem& fileSystem,
                                                    const std::string& directory,
                                                    std::string_view component) {
  // Without a letter the exact spelling, which is not there, is the only one.
  const std::vector<std::size_t> letters = lettersOf(component);
  if (letters.empty()) return {};
  if (spellingBeatsListing(fileSystem, directory, letters.size())) {
    if (auto spelled = spelledEntry(fileSystem, directory, component)) return {*spelled};
  }
  CaseBlindMatch match(component);
  const int error =
      fileSystem.listDirectory(directory.empty() ? std::string(".") : directory,
                               [&](std::string_view entry) { return match.offer(entry); });
  if (error == 0) return {match.best()};
  if (auto spelled = spelledEntry(fileSystem, directory, component)) return {*spelled};
  return {{}, error};
}

// Where the path leads: its last component followed through its links, then its directory
// made canonical.
std::string reachedPath(FileSystem& fileSystem, std::string path, bool mayBeLink) {
  for (int links = 0; mayBeLink && links < kMostLinks; ++links) {
    const auto target = fileSystem.linkTarget(path);
    if (!target.ok() || target.value.empty()) break;
    path = target.value.front() == '/' ? target.value : splitName(path).directory + target.value;
  }
  const SplitName split = splitName(path);
  const auto directory =
      fileSystem.canonicalDirectory(split.directory.empty() ? "." : split.directory);
  if (!directory.ok()) return path;
  const std::string& canonical = directory.value;
  return canonical + (canonical.back() == '/' ? "" : "/") + split.last;
}

// The entry of the directory that stands for a component not found as typed, if any, or
// the errno of a directory that could not be searched for one.
using EntryFinder = FsResult<std::optional<std::string>> (*)(FileSystem& fileSystem,
                                                             const std::string& directory,
                                                             std::string_view component);

FsResult<std::optional<std::string>> noOtherEntry(FileSystem&, const std::string&,
                                                  std::string_view) {
  return {};
}

ResolvedName refusedName(int failure) {
  ResolvedName refused;
  refused.failure = failure;
  return refused;
}

// Finds the name component by component, each as typed or else as the finder gives it.
ResolvedName resolveWith(FileSystem& fileSystem, std::string_view name, EntryFinder findEntry) {
  ResolvedName resolved;
  std::string path;
  std::size_t start = 0;
  if (name.front() == '/') {
    path = "/";
    start = 1;
  }
  // Whether the last component stands on disk, and whether it may be a link; what its own
  // look found when it is none, which is then also what the name leads to.
  bool missing = false;
  bool mayBeLink = false;
  std::optional<FileStatus> lastFound;
  // A name whose lookup fails where it stands: a component that is missing or that the file
  // system refused to look at.
  const auto refusedAt = [&](std::string candidate, int error) {
    resolved.path = std::move(candidate);
    resolved.failure = failureForSystemError(FileStep::Lookup, error);
    return resolved;
  };
  while (true) {
    const auto slash = name.find('/', start);
    const bool last = slash == std::string_view::npos;
    const std::string_view component =
        name.substr(start, last ? std::string_view::npos : slash - start);
    std::string candidate = path + std::string(component);
    mayBeLink = false;
    if (isPlainComponent(component)) {
      const auto status = fileSystem.status(candidate, false);
      if (status.ok()) {
        mayBeLink = status.value.kind == FileKind::Link;
        if (last && !mayBeLink) lastFound = status.value;
      } else if (status.error == ENOENT) {
        const auto entry = findEntry(fileSystem, path, component);
        if (!entry.ok()) return refusedAt(candidate, entry.error);
        if (entry.value) {
          candidate = path + *entry.value;
          mayBeLink = true;
        } else if (last) {
          missing = true;
        } else {
          return refusedAt(candidate, ENOENT);
        }
      } else {
        return refusedAt(candidate, status.error);
      }
    }
    if (last) {
      path = candidate;
      break;
    }
    path = candidate + "/";
    start = slash + 1;
  }
  resolved.path = path;
  if (lastFound) {
    resolved.file = lastFound;
  } else if (!missing) {
    const auto status = fileSystem.status(path, true);
    if (status.ok()) {
      resolved.file = status.value;
    } else if (status.error != ENOENT) {
      resolved.failure = failureForSystemError(FileStep::Open, status.error);
      return resolved;
    }
  }
  resolved.reached = reachedPath(fileSystem, path, mayBeLink);
  return resolved;
}

}  // namespace

ResolvedName resolveName(FileSystem& fileSystem, std::string_view name) {
  if (const auto failure = openNameFailure(name)) return refusedName(*failure);
  return resolveWith(fileSystem, name, caseBlindEntry);
}

ResolvedName resolveExactName(FileSystem& fileSystem, std::string_view name) {
  if (name.empty()) return refusedName(failures::kBadFileNameOrNumber);
  return resolveWith(fileSystem, name, noOtherEntry);
}

bool namesSameFile(const ResolvedName& first, const ResolvedName& second) {
  if (first.failure || second.failure) return false;
  if (first.file && second.file && first.file->identity == second.file->identity) return true;
  return equalsIgnoringCase(first.reached, second.reached);
}

}  // namespace kelpra
