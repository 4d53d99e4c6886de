#pragma once

#include <string_view>

namespace kelpra {

// True when the two names would reach one file: they lead to the same device and inode
// (hard and symbolic links included), or, with their directories found without regard to
// case and made canonical and their symbolic links followed, they are equal without regard
// to case, as they would be on a file system that does not tell case apart. Names of files
// that do not exist yet are compared too.
bool namesSameFile(std::string_view first, std::string_view second);

}  // namespace kelpra
