/*
 * Turns one text unit into the one or two cells it takes on a row, brings rows to a width, and
 * joins cells back into text.
 */
#include "services/console/text/cells.h"

namespace kelpra {

std::vector<Cell> cellsOf(std::string_view unit, int unitColumns, int width,
                          const CharacterSet& charset) {
  if (unitColumns == 2 && width < 2) return {Cell{std::string(unit), std::string(1, '?'), 1}};
  Cell cell{std::string(unit), {}, 1};
  charset.appendGlyph(cell.glyph, unit);
  if (unitColumns == 1) return {cell};
  cell.columns = 2;
  return {cell, Cell{"", "", 0}};
}

Row fitted(Row row, int width) {
  row.resize(static_cast<std::size_t>(width));
  // A cut can leave a two-column cell last, without its empty partner.
  if (!row.empty() && row.back().columns == 2) row.back() = Cell{};
  return row;
}

std::string textOf(const Row& row) {
  std::string text;
  for (const Cell& cell : row) text += cell.text;
  return text;
}

}  // namespace kelpra
