/*
 * Cuts a text into display cells, one per unit of the character set, and joins cells back into
 * text.
 */
#include "console/text/cells.h"

namespace kelpra {

std::vector<Cell> cellsOf(std::string_view text, const CharacterSet& charset) {
  std::vector<Cell> cells;
  for (std::size_t at = 0; at < text.size();) {
    const TextUnit unit = charset.unitAt(text, at);
    Cell& cell = cells.emplace_back();
    cell.text.assign(text.substr(at, unit.size));
    cell.glyph.clear();
    charset.appendGlyph(cell.glyph, cell.text);
    // A wide unit stays one cell of 2 columns; no right half is added.
    cell.columns = unit.columns;
    at += unit.size;
  }
  return cells;
}

std::string textOf(const Row& row) {
  std::string text;
  for (const Cell& cell : row) text += cell.text;
  return text;
}

}  // namespace kelpra
