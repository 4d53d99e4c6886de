/*
 * Compares two resolved names: a failed one matches nothing, otherwise equal identities or places
 * equal without case suffice.
 */
#include "files/same_file.h"

#include "files/file_names.h"

namespace kelpra {

bool namesSameFile(const ResolvedName& first, const ResolvedName& second) {
  if (first.failure || second.failure) return false;
  if (first.file && second.file && first.file->identity == second.file->identity) return true;
  return equalsIgnoringCase(first.reached, second.reached);
}

}  // namespace kelpra
