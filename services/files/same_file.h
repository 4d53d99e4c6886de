#pragma once

#include <string_view>

namespace kelpra {

// True when both names, found without regard to case, name one existing file: the same path,
// or the same device and inode (hard and symbolic links included).
bool namesSameFile(std::string_view first, std::string_view second);

}  // namespace kelpra
