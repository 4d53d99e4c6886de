/*
 * Divides text into the units that the display shows and writes the bytes that show them. It all
 * rests on characterAt(), which classifies one character; unitAt() adds the width-0 characters
 * that follow, and the scans step from unit to unit. A unit has at least one byte, so the scans
 * end.
 */
#include "console/text/character_set.h"

#include "console/text/glyphs.h"
#include "console/text/invisible_characters.h"
#include "console/text/utf8.h"

namespace kelpra {

CharacterSet::Character CharacterSet::characterAt(std::string_view text, std::size_t at) const {
  if (utf8_ && width_ != nullptr) {
    if (const auto character = decodeMultibyte(text, at)) {
      const int columns = isInvisible(character->codePoint) ? -1 : width_(character->codePoint);
      if (columns >= 0 && columns <= 2) return {character->size, columns, Shown::Itself};
      return {character->size, 1, Shown::Placeholder};
    }
  }
  // ASCII lands here too, as decodeMultibyte() takes only two bytes or more; after a broken
  // sequence, decoding starts again at the next byte.
  return {1, 1, Shown::Byte};
}

TextUnit CharacterSet::unitAt(std::string_view text, std::size_t at) const {
  const Character first = characterAt(text, at);
  // A mark with nothing before it stands on a blank.
  TextUnit unit{first.size, first.columns == 0 ? 1 : first.columns};
  // For "e" and the two bytes of U+0301, given width 0, the unit is 3 bytes and 1 column.
  while (at + unit.size < text.size()) {
    const Character next = characterAt(text, at + unit.size);
    if (next.columns != 0) break;
    unit.size += next.size;
  }
  return unit;
}

void CharacterSet::appendGlyph(std::string& out, std::string_view unit) const {
  if (unit.empty()) return;
  const Character first = characterAt(unit, 0);
  // This blank fills the one column that unitAt() counts for a leading mark.
  if (first.columns == 0) out += ' ';
  switch (first.shown) {
    case Shown::Byte:
      kelpra::appendGlyph(out, static_cast<unsigned char>(unit[0]), utf8_);
      break;
    case Shown::Placeholder:
      out.append(kPlaceholderGlyph);
      break;
    case Shown::Itself:
      out.append(unit.substr(0, first.size));
      break;
  }
  // The characters of width 0 that join it, as they are.
  out.append(unit.substr(first.size));
}

std::size_t CharacterSet::unitStart(std::string_view text, std::size_t at) const {
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t next = start + unitAt(text, start).size;
    if (next > at) return start;
    start = next;
  }
  return text.size();
}

int CharacterSet::columns(std::string_view text) const {
  int columns = 0;
  for (std::size_t at = 0; at < text.size();) {
    const TextUnit unit = unitAt(text, at);
    columns += unit.columns;
    at += unit.size;
  }
  return columns;
}

}  // namespace kelpra
