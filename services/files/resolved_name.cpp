/*
 * Walks a file name component by component against the disk, taking each as spelled when it exists
 * and otherwise looking for a directory entry that differs only in case. The path built so far
 * feeds the next lookup, so a corrected directory spelling carries into everything below it. A
 * missing last component is no failure, while a missing directory is. The finished path is then
 * followed through its final links to give the place it really leads to.
 */
#include "services/files/resolved_name.h"

#include <cerrno>

#include "services/files/file_names.h"
#include "services/files/system_failures.h"

namespace kelpra {

namespace {

// As many links as the system follows in one name.
constexpr int kMostLinks = 40;

bool isPlainComponent(std::string_view component) {
  return !component.empty() && component != "." && component != "..";
}

// The entry of the directory that the component names without regard to case, if any.
std::optional<std::string> caseBlindEntry(FileSystem& fileSystem, const std::string& directory,
                                          std::string_view component) {
  CaseBlindMatch match(component);
  fileSystem.listDirectory(directory.empty() ? std::string(".") : directory,
                           [&](std::string_view entry) { return match.offer(entry); });
  return match.best();
}

// Where the path leads: its last component followed through its links, then its directory
// made canonical.
std::string reachedPath(FileSystem& fileSystem, std::string path, bool mayBeLink) {
  for (int links = 0; mayBeLink && links < kMostLinks; ++links) {
    const auto target = fileSystem.linkTarget(path);
    if (!target.ok() || target.value.empty()) break;
    // A relative target counts from the link's own directory: "a/b" pointing to "c" becomes "a/c".
    path = target.value.front() == '/' ? target.value : splitName(path).directory + target.value;
  }
  const SplitName split = splitName(path);
  const auto directory =
      fileSystem.canonicalDirectory(split.directory.empty() ? "." : split.directory);
  if (!directory.ok()) return path;
  const std::string& canonical = directory.value;
  // The root already ends in a slash, so adding another would give "//x" instead of "/x".
  return canonical + (canonical.back() == '/' ? "" : "/") + split.last;
}

}  // namespace

ResolvedName resolveName(FileSystem& fileSystem, std::string_view name) {
  ResolvedName resolved;
  if (const auto failure = openNameFailure(name)) {
    resolved.failure = failure;
    return resolved;
  }
  std::string path;
  std::size_t start = 0;
  if (name.front() == '/') {
    path = "/";
    start = 1;
  }
  // Whether the last component stands on disk, and whether it may be a link.
  bool missing = false;
  bool mayBeLink = false;
  while (true) {
    const auto slash = name.find('/', start);
    const bool last = slash == std::string_view::npos;
    const std::string_view component =
        name.substr(start, last ? std::string_view::npos : slash - start);
    // "." and ".." are appended unchecked and never folded away as text, because ".." after a
    // linked directory depends on where that link leads.
    std::string candidate = path + std::string(component);
    mayBeLink = false;
    if (isPlainComponent(component)) {
      const auto status = fileSystem.status(candidate, false);
      if (status.ok()) {
        mayBeLink = status.value.kind == FileKind::Link;
      } else if (status.error == ENOENT) {
        if (const auto entry = caseBlindEntry(fileSystem, path, component)) {
          candidate = path + *entry;
          // The match yields only a name, not a kind, so a link is assumed and reachedPath finds
          // out by asking for its target.
          mayBeLink = true;
        } else if (last) {
          missing = true;
        } else {
          resolved.path = candidate;
          resolved.failure = failureForSystemError(FileStep::Lookup, ENOENT);
          return resolved;
        }
      } else {
        resolved.path = candidate;
        resolved.failure = failureForSystemError(FileStep::Lookup, status.error);
        return resolved;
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
  if (!missing) {
    // ENOENT here, as from a link whose target is missing, leaves the file unset without a
    // failure, and the reached path is still worked out.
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

}  // namespace kelpra
