#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "files/file_system.h"

namespace kelpra {

// A name as the file system finds it, resolved once: the same resolution serves the check
// that two names reach different files and the open, so that the two cannot disagree.
struct ResolvedName {
  // The path to open: the name as given, or (resolveName) with each component that does not
  // exist as typed replaced by the entry of its directory that it names without regard to
  // case.
  std::string path;
  // Where the name leads, with the links of its last component followed and its directory
  // made canonical, whether or not a file stands there yet.
  std::string reached;
  // What stands where the name leads; none for a missing name or a link to nothing.
  std::optional<FileStatus> file;
  // The failure of a name that cannot be opened as it stands (a bad name, a missing
  // directory, a lookup the file system refused); opening raises it.
  std::optional<int> failure;
};

// Finds the name component by component. A component that does not exist as typed is looked
// up in one listing of its directory (see CaseBlindMatch); a new name keeps its last component
// as typed.
ResolvedName resolveName(FileSystem& fileSystem, std::string_view name);

// The name exactly as given, as a shell has found it already: no lookup without regard to
// case, and no byte refused but by the system (an empty name is refused as resolveName
// refuses it).
ResolvedName resolveExactName(FileSystem& fileSystem, std::string_view name);

// True when the two names reach one file: they lead to the same device and inode (hard and
// symbolic links included), or the places they reach are equal without regard to case, as
// they would be on a file system that does not tell case apart. Names of files that do not
// exist yet are compared too; a name that cannot be opened as it stands reaches nothing.
bool namesSameFile(const ResolvedName& first, const ResolvedName& second);

}  // namespace kelpra
