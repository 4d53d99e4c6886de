#include "services/files/same_file.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <string>

#include "services/files/file_names.h"

namespace kelpra {

namespace {

// As many links as the system follows in one name.
constexpr int kMostLinks = 40;

struct ReachedName {
  // The canonical path the name leads to, whether or not a file stands there.
  std::string path;
  // The device and inode of the file there, if any.
  std::optional<std::pair<dev_t, ino_t>> file;
};

// The target of a symbolic link, or nothing when the path is not one.
std::optional<std::string> linkTarget(const std::string& path) {
  char target[PATH_MAX];
  const ssize_t size = ::readlink(path.c_str(), target, sizeof target);
  if (size <= 0 || static_cast<std::size_t>(size) >= sizeof target) return std::nullopt;
  return std::string(target, static_cast<std::size_t>(size));
}

// Where opening the name leads: its components found as opening finds them, then the last
// one followed through its links, then its directory made canonical.
ReachedName reach(std::string_view name) {
  std::string path = findName(name).path;
  for (int links = 0; links < kMostLinks; ++links) {
    const auto target = linkTarget(path);
    if (!target) break;
    path = target->front() == '/' ? *target : splitName(path).directory + *target;
  }
  const SplitName split = splitName(path);
  const std::unique_ptr<char, decltype(&::free)> directory(
      ::realpath(split.directory.empty() ? "." : split.directory.c_str(), nullptr), &::free);
  ReachedName reached;
  if (directory) {
    reached.path = std::string(directory.get());
    if (reached.path.back() != '/') reached.path += '/';
    reached.path += split.last;
  } else {
    reached.path = path;
  }
  struct stat st;
  if (::stat(reached.path.c_str(), &st) == 0) reached.file = {st.st_dev, st.st_ino};
  return reached;
}

}  // namespace

bool namesSameFile(std::string_view first, std::string_view second) {
  if (first.empty() || second.empty()) return false;
  const ReachedName a = reach(first);
  const ReachedName b = reach(second);
  if (a.file && b.file && *a.file == *b.file) return true;
  return equalsIgnoringCase(a.path, b.path);
}

}  // namespace kelpra
