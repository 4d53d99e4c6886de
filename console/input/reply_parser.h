#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kelpra {

// Takes a typed reply apart as one text item: leading blanks skipped, a quoted value kept
// whole up to its closing quote, an unquoted one up to a comma with its trailing blanks
// removed. Nullopt when anything but the end follows the item ("Redo from start").
std::optional<std::string> parseReply(std::string_view reply);

}  // namespace kelpra
