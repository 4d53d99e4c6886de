/*
 * Keeps a grid of cells and a cursor, and pairs each change to them with terminal bytes appended
 * to the caller's string, which must be sent in call order. Characters enter through put, which
 * calls lineEnd when a row is full; lineEnd scrolls when the cursor is on the last text row. Rows
 * and columns count from 1, so cell accesses subtract 1.
 */
#include "services/console/display_model.h"

#include <algorithm>

#include "services/console/glyphs.h"
#include "services/console/terminal_sequences.h"

namespace kelpra {

DisplayModel::DisplayModel(int width, int rows, bool utf8)
    : cells_(std::max(rows, 1), std::string(std::max(width, 1), ' ')),
      width_(std::max(width, 1)),
      utf8_(utf8) {}

void DisplayModel::clear(std::string& out) {
  for (auto& row : cells_) row.assign(width_, ' ');
  sequences::setScrollRegion(out, 1, textRows());
  sequences::cursorTo(out, 1, 1);
  sequences::eraseDisplay(out);
  row_ = 1;
  column_ = 1;
}

void DisplayModel::resize(int width, int rows, std::string& out) {
  width_ = std::max(width, 1);
  // Added rows start empty; the loop below brings old and new rows alike to the new width.
  cells_.resize(std::max(rows, 1));
  for (auto& row : cells_) row.resize(width_, ' ');
  row_ = std::min(row_, textRows());
  column_ = std::min(column_, width_);
  // Setting the region homes the cursor: keep it where it was.
  sequences::saveCursor(out);
  sequences::setScrollRegion(out, 1, textRows());
  sequences::restoreCursor(out);
}

void DisplayModel::put(unsigned char byte, std::string& out) {
  // At width 80 the 80th character leaves column_ at 81, and only the 81st starts a new row, so an
  // exactly full row causes no early scroll.
  if (column_ > width_) lineEnd(out);
  cells_[row_ - 1][column_ - 1] = static_cast<char>(byte);
  appendGlyph(out, byte, utf8_);
  ++column_;
}

void DisplayModel::lineEnd(std::string& out) {
  out += "\r\n";
  column_ = 1;
  if (row_ < textRows()) {
    ++row_;
    return;
  }
  // With 24 rows, rows 1 to 23 rotate: the top one lands in row 23 and is blanked, and row 24
  // stays untouched.
  std::rotate(cells_.begin(), cells_.begin() + 1, cells_.begin() + textRows());
  cells_[textRows() - 1].assign(width_, ' ');
  ++scrolls_;
}

void DisplayModel::bell(std::string& out) {
  out += '\a';
}

void DisplayModel::moveTo(int row, int column, std::string& out) {
  row_ = std::clamp(row, 1, textRows());
  if (column > width_) {
    // The pending-wrap state is reached only by writing the last cell of the row again.
    sequences::cursorTo(out, row_, width_);
    appendGlyph(out, static_cast<unsigned char>(cells_[row_ - 1][width_ - 1]), utf8_);
    column_ = width_ + 1;
    return;
  }
  column_ = std::max(column, 1);
  sequences::cursorTo(out, row_, column_);
}

}  // namespace kelpra
