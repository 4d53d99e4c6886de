#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "console/text/character_set.h"

namespace kelpra {

// What one cell of the display holds: the text bytes shown there, the bytes sent to show
// them, and the columns they take from this cell on: 2 for a wide character, whose right
// half is the next cell (which holds nothing and takes 0 columns).
struct Cell {
  std::string text = " ";
  std::string glyph = " ";
  int columns = 1;

  // Whether the two cells look the same on the display, whatever bytes they came from.
  bool looksLike(const Cell& other) const {
    return glyph == other.glyph && columns == other.columns;
  }
  bool blank() const { return glyph == " " && columns == 1; }
};

// A row of the display, one cell per column.
using Row = std::vector<Cell>;

// The cells of a text, one for each of its units (see CharacterSet), each of one column or
// two.
std::vector<Cell> cellsOf(std::string_view text, const CharacterSet& charset);

// True when a character of `columns` columns, written with the cursor at `column` (W + 1 is
// the pending-wrap state), goes to column 1 of the next row: in the pending-wrap state, and
// for a wide character in the last column, which stays as it is.
inline bool wrapsBefore(int column, int columns, int width) {
  return column > width || column + columns - 1 > width;
}

// The text bytes of the cells, for tests and checks.
std::string textOf(const Row& row);

}  // namespace kelpra
