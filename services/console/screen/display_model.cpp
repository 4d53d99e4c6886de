/*
 * Keeps a grid of cells and a cursor, and turns changes to them into terminal bytes. Text passes
 * from write, which splits it into units, to put, which wraps through lineEnd, which in turn
 * scrolls the grid when the cursor is on the last text row. drawRow and repaint work from cells
 * instead and place the cursor by position. The bytes must reach the terminal complete and in
 * order, and reshape yields none, so a repaint has to follow it.
 */
#include "services/console/screen/display_model.h"

#include <algorithm>

#include "services/console/screen/terminal_sequences.h"

namespace kelpra {

DisplayModel::DisplayModel(int width, int rows, CharacterSet charset, bool teletype)
    : cells_(std::max(rows, 1), Row(std::max(width, 1))),
      width_(std::max(width, 1)),
      charset_(charset),
      teletype_(teletype) {}

void DisplayModel::setTextArea(std::string& out) const {
  if (textRows() > 1) {
    sequences::setScrollRegion(out, 1, textRows());
  } else {
    // A region of one row is not valid: the one row scrolls by being blanked.
    sequences::resetScrollRegion(out);
  }
}

void DisplayModel::clear(std::string& out) {
  for (auto& row : cells_) row.assign(width_, Cell{});
  row_ = 1;
  column_ = 1;
  if (teletype_) return;
  setTextArea(out);
  sequences::cursorTo(out, 1, 1);
  sequences::eraseDisplay(out);
}

void DisplayModel::write(std::string_view text, std::string& out) {
  for (std::size_t at = 0; at < text.size();) {
    const char byte = text[at];
    if (byte == '\a') {
      out += '\a';
      ++at;
    } else if (byte == '\r' || byte == '\n') {
      lineEnd(out);
      ++at;
    } else {
      const TextUnit unit = charset_.unitAt(text, at);
      put(text.substr(at, unit.size), unit.columns, out);
      at += unit.size;
    }
  }
}

void DisplayModel::put(std::string_view unit, int columns, std::string& out) {
  // The namespace is spelled out because the member cellsOf(int) hides the free function of that
  // name.
  const std::vector<Cell> cells = kelpra::cellsOf(unit, columns, width_, charset_);
  const int taken = static_cast<int>(cells.size());
  if (teletype_) {
    out += cells.front().glyph;
    column_ += taken;
    return;
  }
  // At width 80 a wide character that comes at column 80 moves to column 1 of the next row and
  // leaves the cursor at column 3.
  if (wrapsBefore(column_, taken, width_)) lineEnd(out);
  setCells(row_, column_, cells);
  out += cells.front().glyph;
  column_ += taken;
}

void DisplayModel::scrollTextArea() {
  // With four text rows, 1 2 3 4 becomes 2 3 4 1, and the old top row, now at the bottom, is
  // blanked. A row below the text area is not touched.
  std::rotate(cells_.begin(), cells_.begin() + 1, cells_.begin() + textRows());
  cells_[textRows() - 1].assign(width_, Cell{});
  ++scrolls_;
}

void DisplayModel::lineEnd(std::string& out) {
  const bool pending = column_ > width_;
  column_ = 1;
  if (teletype_) {
    out += "\r\n";
    return;
  }
  // From the pending-wrap state the cursor goes to column 1 by position: some terminals keep
  // that state through a carriage return on a row of one column, and would wrap once more.
  if (pending) {
    sequences::cursorTo(out, row_, 1);
  } else {
    out += '\r';
  }
  // No line feed here: on a display of two rows it would take the cursor down into the last row,
  // outside the text area. The cursor is already in column 1, so the erase blanks the whole row.
  if (textRows() == 1) {
    sequences::eraseToEndOfLine(out);
    scrollTextArea();
    return;
  }
  out += '\n';
  if (row_ < textRows()) {
    ++row_;
  } else {
    scrollTextArea();
  }
}

void DisplayModel::moveTo(int row, int column, std::string& out) {
  if (teletype_) return;
  row_ = std::clamp(row, 1, textRows());
  if (column > width_) {
    // The pending-wrap state is reached only by writing the last cell of the row again.
    const Row& cells = cellsOf(row_);
    // If the last cell is the second half of a wide character, the cursor goes to the first half:
    // at width 80 to column 79, from where the glyph fills 79 and 80.
    const int last = cells.back().columns == 0 && width_ > 1 ? width_ - 1 : width_;
    sequences::cursorTo(out, row_, last);
    out += cells[last - 1].glyph;
    column_ = width_ + 1;
    return;
  }
  column_ = std::max(column, 1);
  sequences::cursorTo(out, row_, column_);
}

void DisplayModel::setCells(int row, int column, const std::vector<Cell>& cells) {
  Row& target = cellsOf(row);
  const int first = column - 1;
  const int end = first + static_cast<int>(cells.size());
  // Both edges are tested before the copy, which would overwrite the mark of a second half (0
  // columns) in the first cell.
  if (target[first].columns == 0 && first > 0) target[first - 1] = Cell{};
  if (end < width_ && target[end].columns == 0) target[end] = Cell{};
  std::copy(cells.begin(), cells.end(), target.begin() + first);
}

void DisplayModel::drawRow(int row, const Row& cells, std::string& out) {
  if (teletype_) return;
  Row& shown = cellsOf(row);
  int first = 0;
  while (first < width_ && shown[first].looksLike(cells[first])) ++first;
  // Nothing is written in this case and the cursor stays where it was, so callers that need it in
  // a certain place call moveTo afterwards.
  if (first == width_) {
    // Cells that look the same may hold other bytes.
    shown = cells;
    return;
  }
  // The search needs no lower bound: the cell at `first` differs and stops it.
  int last = width_ - 1;
  while (shown[last].looksLike(cells[last])) --last;
  // A wide character is written whole, on either side.
  if (first > 0 && (shown[first].columns == 0 || cells[first].columns == 0)) --first;
  if (last + 1 < width_ && (shown[last].columns == 2 || cells[last].columns == 2)) ++last;
  sequences::cursorTo(out, row, first + 1);
  for (int i = first; i <= last; ++i) out += cells[i].glyph;
  shown = cells;
  row_ = row;
  // `last` counts from 0: after index 9, which is column 10, the cursor is at column 11. After the
  // last cell this gives W + 1, the pending-wrap state.
  column_ = last + 2;
}

void DisplayModel::backspace(int columns, std::string& out) {
  out.append(static_cast<std::size_t>(columns), '\b');
  column_ -= columns;
}

void DisplayModel::reshape(int width, int rows, int keepRow) {
  width_ = std::max(width, 1);
  rows = std::max(rows, 1);
  const int textRows = rows > 1 ? rows - 1 : 1;
  // Going from 23 text rows to 15 with keepRow 20, 5 rows leave: old row 6 becomes row 1 and row
  // 20 becomes row 15. Until cells_ is replaced below, this->textRows() is still the old count.
  const int leaving = std::max(0, std::min(keepRow, this->textRows()) - textRows);
  std::vector<Row> reshaped(rows, Row(width_));
  for (int row = 1 + leaving; row <= this->textRows() && row - leaving <= textRows; ++row) {
    reshaped[row - leaving - 1] = fitted(cellsOf(row), width_);
  }
  cells_ = std::move(reshaped);
  scrolls_ += leaving;
  row_ = std::clamp(row_ - leaving, 1, this->textRows());
  column_ = std::min(column_, width_ + 1);
}

void DisplayModel::repaint(std::string& out) {
  if (teletype_) return;
  setTextArea(out);
  sequences::eraseDisplay(out);
  for (int row = 1; row <= textRows(); ++row) {
    const Row& cells = cellsOf(row);
    // Trailing blanks need no bytes, as the erase has already blanked them.
    int end = width_;
    while (end > 0 && cells[end - 1].blank()) --end;
    if (end == 0) continue;
    sequences::cursorTo(out, row, 1);
    for (int i = 0; i < end; ++i) out += cells[i].glyph;
  }
  moveTo(row_, column_, out);
}

}  // namespace kelpra
