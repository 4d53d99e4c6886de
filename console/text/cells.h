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

// The text bytes of the cells, for tests and checks.
std::string textOf(const Row& row);

}  // namespace kelpra
