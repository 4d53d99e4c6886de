#include "console/text/character_set.h"

#include "console/text/glyphs.h"
#include "console/text/utf8.h"

namespace kelpra {

TextUnit CharacterSet::characterAt(std::string_view text, std::size_t at) const {
  if (utf8_ && width_ != nullptr) {
    if (const auto character = decodeMultibyte(text, at)) {
      const int columns = width_(character->codePoint);
      if (columns >= 0 && columns <= 2) return {character->size, columns};
    }
  }
  return {1, 1};
}

TextUnit CharacterSet::unitAt(std::string_view text, std::size_t at) const {
  TextUnit unit = characterAt(text, at);
  // A mark with nothing before it stands on a blank.
  if (unit.columns == 0) unit.columns = 1;
  while (at + unit.size < text.size()) {
    const TextUnit next = characterAt(text, at + unit.size);
    if (next.columns != 0) break;
    unit.size += next.size;
  }
  return unit;
}

void CharacterSet::appendGlyph(std::string& out, std::string_view unit) const {
  if (unit.empty()) return;
  const TextUnit first = characterAt(unit, 0);
  if (first.columns == 0) out += ' ';
  if (first.size == 1) {
    kelpra::appendGlyph(out, static_cast<unsigned char>(unit[0]), utf8_);
  } else {
    out.append(unit.substr(0, first.size));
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
