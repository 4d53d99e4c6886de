#include "files/reached_files.h"

#include "files/file_names.h"

namespace kelpra {

namespace {

std::string lowered(const std::string& place) {
  std::string lower(place);
  for (char& c : lower) c = lowerAscii(c);
  return lower;
}

}  // namespace

void ReachedFiles::add(const ResolvedName& name) {
  // A name that cannot be opened as it stands reaches nothing.
  if (name.failure) return;
  if (name.file) identities_.insert(name.file->identity);
  places_.insert(lowered(name.reached));
}

bool ReachedFiles::reachedBy(const ResolvedName& name) const {
  if (name.failure) return false;
  if (name.file && identities_.count(name.file->identity) != 0) return true;
  return places_.count(lowered(name.reached)) != 0;
}

}  // namespace kelpra
