#pragma once

#include "files/resolved_name.h"

namespace kelpra {

// True when the two names reach one file: they lead to the same device and inode (hard and
// symbolic links included), or the places they reach are equal without regard to case, as
// they would be on a file system that does not tell case apart. Names of files that do not
// exist yet are compared too; a name that cannot be opened as it stands reaches nothing.
bool namesSameFile(const ResolvedName& first, const ResolvedName& second);

}  // namespace kelpra
