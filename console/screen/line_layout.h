#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "console/text/cells.h"

namespace kelpra {

// A line of the display: its cells one after the other, one for each character, wrapped at
// the display's width wherever it is shown.
using Line = std::vector<Cell>;

// Where a cell of a line stands: its row (0 for the line's first) and its column (from 1).
struct LinePlace {
  int row;
  int column;

  friend bool operator==(const LinePlace&, const LinePlace&) = default;
};

// The columns that a cell takes on a display `width` columns wide, and the bytes that show it
// there: a wide character on a display of one column takes one, shown as "?".
int shownColumns(const Cell& cell, int width);
const std::string& shownGlyph(const Cell& cell, int width);

// True when a character of `columns` columns, written with the cursor at `column` (W + 1 is
// the pending-wrap state), goes to column 1 of the next row: in the pending-wrap state, and
// for a wide character in the last column, which stays as it is.
inline bool wrapsBefore(int column, int columns, int width) {
  return column > width || column + columns - 1 > width;
}

// Walks the cells of a line laid out at a width: from column 1 of its first row, each cell
// behind the one before it, on the next row when it does not fit into the rest of the row.
class LineWalk {
 public:
  LineWalk(const Line& line, int width);

  // The cell it stands at, the line's size once past the last one.
  std::size_t index() const { return index_; }
  bool done() const { return index_ == line_.size(); }
  // Where that cell stands; once past the last one, where the cursor stands behind it
  // (column W + 1 behind a full row).
  LinePlace place() const { return place_; }
  void next();

 private:
  const Line& line_;
  int width_;
  std::size_t index_ = 0;
  LinePlace place_{0, 1};
};

// Where cell `index` of the line stands at the width (behind the last one for the line's
// size), and the rows that its cells take (at least one).
LinePlace placeOf(const Line& line, std::size_t index, int width);
int rowsOf(const Line& line, int width);

}  // namespace kelpra
