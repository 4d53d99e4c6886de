#pragma once

#include <string>

namespace kelpra {

// Appends the glyph that shows the byte in one cell: printable ASCII as itself, every other
// byte as its code page 437 glyph in UTF-8, or as "?" when the terminal does not take UTF-8.
// No byte ever reaches the terminal as a control character.
void appendGlyph(std::string& out, unsigned char byte, bool utf8);

}  // namespace kelpra
