/*
 * Finds where cells stand by walking the line from its first cell, so nothing is stored and a new
 * width needs no update.
 */
#include "console/screen/line_layout.h"

namespace kelpra {

int shownColumns(const Cell& cell, int width) {
  return cell.columns == 2 && width < 2 ? 1 : cell.columns;
}

const std::string& shownGlyph(const Cell& cell, int width) {
  static const std::string kNoRoom = "?";
  return cell.columns == 2 && width < 2 ? kNoRoom : cell.glyph;
}

LineWalk::LineWalk(const Line& line, int width) : line_(line), width_(width) {}

void LineWalk::next() {
  place_.column += shownColumns(line_[index_], width_);
  ++index_;
  // Wraps only when another cell follows: at width 4, four one-column cells end at row 0, column
  // 5, and count as one row.
  if (!done() && wrapsBefore(place_.column, shownColumns(line_[index_], width_), width_)) {
    ++place_.row;
    place_.column = 1;
  }
}

LinePlace placeOf(const Line& line, std::size_t index, int width) {
  LineWalk walk(line, width);
  while (walk.index() < index && !walk.done()) walk.next();
  return walk.place();
}

int rowsOf(const Line& line, int width) {
  return placeOf(line, line.size(), width).row + 1;
}

}  // namespace kelpra
