/*
 * Splits text into units, each with a byte size and a column count; both walks below advance by
 * unitAt, so positions and widths agree.
 */
#include "services/console/text/character_set.h"

#include "services/console/text/glyphs.h"
#include "services/console/text/utf8.h"

namespace kelpra {

TextUnit CharacterSet::unitAt(std::string_view text, std::size_t at) const {
  if (utf8_ && width_ != nullptr) {
    if (const auto character = decodeMultibyte(text, at)) {
      const int columns = width_(character->codePoint);
      if (columns == 1 || columns == 2) return {character->size, columns};
    }
  }
  // Undecodable bytes and characters of any other width count byte by byte, so a walk still
  // advances.
  return {1, 1};
}

void CharacterSet::appendGlyph(std::string& out, std::string_view unit) const {
  if (unit.size() == 1) {
    kelpra::appendGlyph(out, static_cast<unsigned char>(unit[0]), utf8_);
  } else {
    out.append(unit);
  }
}

// Walks from the front: with units of 1 and 3 bytes, at 2 gives 1, and at 4 gives the size, 4.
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
