#include "services/files/same_file.h"

#include <sys/stat.h>

#include "services/files/file_names.h"

namespace kelpra {

bool namesSameFile(std::string_view first, std::string_view second) {
  if (first.empty() || second.empty()) return false;
  const FoundName a = findName(first);
  const FoundName b = findName(second);
  if (a.error || b.error || !a.exists || !b.exists) return false;
  if (a.path == b.path) return true;
  struct stat sa;
  struct stat sb;
  return ::stat(a.path.c_str(), &sa) == 0 && ::stat(b.path.c_str(), &sb) == 0 &&
         sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace kelpra
