#pragma once

#include <string>
#include <string_view>

namespace kelpra {

// Appends the glyph that shows the byte in one cell: printable ASCII as itself, every other
// byte as its code page 437 glyph in UTF-8, or as "?" when the terminal does not take UTF-8.
// No byte ever reaches the terminal as a control character.
void appendGlyph(std::string& out, unsigned char byte, bool utf8);

// The glyph that stands, in one cell of a UTF-8 display, for a character that the display
// cannot show or that shows nothing on its own: U+FFFD, the replacement character.
inline constexpr std::string_view kPlaceholderGlyph = "\xef\xbf\xbd";

}  // namespace kelpra
