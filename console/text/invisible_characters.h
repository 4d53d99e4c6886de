#pragma once

namespace kelpra {

// True for a character that shows nothing on its own and joins no other: a C1 control
// (U+0080 to U+009F), a format character (the soft hyphen, U+200B ZERO WIDTH SPACE, the
// marks and overrides of writing direction such as U+200E, U+2060 WORD JOINER, U+FEFF, the
// tags, ...), the line and paragraph separators U+2028 and U+2029. The C library gives most
// of them the width 0 of a combining mark, or none at all; a display shows none of them.
bool isInvisible(char32_t codePoint);

}  // namespace kelpra
