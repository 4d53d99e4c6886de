#include "files/reached_files.h"

#include "files/file_names.h"

namespace kelpra {

std::size_t ReachedFiles::PlaceHash::operator()(const std::string& place) const {
  // FNV-1a over the bytes in lower case.
  std::uint64_t hash = 14695981039346656037u;
  for (const char c : place)
    hash = (hash ^ static_cast<unsigned char>(lowerAscii(c))) * 1099511628211u;
  return static_cast<std::size_t>(hash);
}

bool ReachedFiles::PlaceEqual::operator()(const std::string& a, const std::string& b) const {
  return equalsIgnoringCase(a, b);
}

void ReachedFiles::add(const ResolvedName& name) {
  // A name that cannot be opened as it stands reaches nothing.
  if (name.failure) return;
  if (name.file) identities_.insert(name.file->identity);
  places_.insert(name.reached);
}

bool ReachedFiles::reachedBy(const ResolvedName& name) const {
  if (name.failure) return false;
  if (name.file && identities_.count(name.file->identity) != 0) return true;
  return places_.count(name.reached) != 0;
}

}  // namespace kelpra
