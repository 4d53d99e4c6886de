#include "console/screen/display_model.h"

#include <algorithm>

#include "console/screen/terminal_sequences.h"

namespace kelpra {

DisplayModel::DisplayModel(int width, int rows, CharacterSet charset)
    : lines_(1), width_(std::max(width, 1)), rows_(std::max(rows, 1)), charset_(charset) {}

void DisplayModel::setTextArea(std::string& out) const {
  if (textRows() > 1) {
    sequences::setScrollRegion(out, 1, textRows());
  } else {
    // A region of one row is not valid: the one row scrolls by being blanked.
    sequences::resetScrollRegion(out);
  }
}

void DisplayModel::clear(std::string& out) {
  lines_.assign(1, Line());
  top_ = 0;
  cursorRow_ = 0;
  column_ = 1;
  editing_.reset();
  setTextArea(out);
  sequences::cursorTo(out, 1, 1);
  sequences::eraseDisplay(out);
  sequences::hideCursor(out);
}

void DisplayModel::writeCharacter(std::string_view bytes, int columns, std::string& out) {
  leaveEditing(out);
  Cell cell{std::string(bytes), std::string(), columns};
  charset_.appendGlyph(cell.glyph, bytes);
  const int shown = shownColumns(cell, width_);
  lines_.back().push_back(std::move(cell));
  if (wrapsBefore(column_, shown, width_)) advanceRow(out);
  out += shownGlyph(lines_.back().back(), width_);
  column_ += shown;
}

void DisplayModel::lineEnd(std::string& out) {
  leaveEditing(out);
  lines_.emplace_back();
  advanceRow(out);
}

void DisplayModel::advanceRow(std::string& out) {
  const bool pending = column_ > width_;
  column_ = 1;
  // From the pending-wrap state the cursor goes to column 1 by position: some terminals keep
  // that state through a carriage return on a row of one column, and would wrap once more.
  if (pending) {
    sequences::cursorTo(out, row(), 1);
  } else {
    out += '\r';
  }
  ++cursorRow_;
  if (textRows() == 1) {
    sequences::eraseToEndOfLine(out);
  } else {
    out += '\n';
  }
  if (row() > textRows()) {
    ++top_;
    dropHiddenLines();
  }
}

void DisplayModel::dropHiddenLines() {
  while (lines_.size() > kMostKeptLines) {
    const int rows = rowsOf(lines_.front(), width_);
    if (rows > top_) return;
    top_ -= rows;
    cursorRow_ -= rows;
    lines_.pop_front();
  }
}

LinePlace DisplayModel::cursorPlace(const Line& last, std::optional<std::size_t> editing) const {
  LinePlace place = placeOf(last, editing.value_or(last.size()), width_);
  // Behind a full row the cursor that awaits a key shows on the next row, where the next
  // character will go; with one text row it stays on the row, so that the row shows what
  // stands before it.
  if (editing && place.column > width_ && textRows() > 1) place = {place.row + 1, 1};
  return place;
}

ViewRows DisplayModel::viewRowsOf(const Line& last, std::optional<std::size_t> editing) const {
  int lineStart = 0;
  for (std::size_t i = 0; i + 1 < lines_.size(); ++i) lineStart += rowsOf(lines_[i], width_);
  const int cursor = lineStart + cursorPlace(last, editing).row;
  const int lastRow = lineStart + rowsOf(last, width_) - 1;
  return {cursor, lineStart, std::max(cursor, lastRow)};
}

std::vector<DisplayModel::RowRef> DisplayModel::shownRows(int top, const Line& last) const {
  std::vector<RowRef> shown(static_cast<std::size_t>(textRows()));
  int first = 0;
  std::size_t screenRow = 0;
  for (std::size_t i = 0; i < lines_.size() && screenRow < shown.size(); ++i) {
    const Line& line = i + 1 == lines_.size() ? last : lines_[i];
    const int rows = rowsOf(line, width_);
    for (int row = std::max(0, top - first); row < rows && screenRow < shown.size(); ++row) {
      shown[screenRow++] = {&line, row};
    }
    first += rows;
  }
  return shown;
}

DisplayModel::RowImage DisplayModel::imageOf(const RowRef& row) const {
  RowImage image(static_cast<std::size_t>(width_));
  if (row.line == nullptr) return image;
  for (LineWalk walk(*row.line, width_); !walk.done(); walk.next()) {
    const LinePlace place = walk.place();
    if (place.row < row.row) continue;
    if (place.row > row.row) break;
    const Cell& cell = (*row.line)[walk.index()];
    const auto column = static_cast<std::size_t>(place.column - 1);
    image[column] = {&cell, false};
    if (shownColumns(cell, width_) == 2) image[column + 1] = {&cell, true};
  }
  return image;
}

bool DisplayModel::sameLook(const Shown& a, const Shown& b) const {
  const bool blankA = a.cell == nullptr || (!a.rightHalf && a.cell->blank());
  const bool blankB = b.cell == nullptr || (!b.rightHalf && b.cell->blank());
  if (blankA || blankB) return blankA == blankB;
  if (a.rightHalf != b.rightHalf) return false;
  return shownColumns(*a.cell, width_) == shownColumns(*b.cell, width_) &&
         shownGlyph(*a.cell, width_) == shownGlyph(*b.cell, width_);
}

void DisplayModel::drawDifference(int row, const RowImage& before, const RowImage& now,
                                  std::string& out) const {
  const int width = width_;
  int first = 0;
  while (first < width && sameLook(before[first], now[first])) ++first;
  if (first == width) return;
  int last = width - 1;
  while (sameLook(before[last], now[last])) --last;
  // A wide character is written whole, on either side.
  if (first > 0 && (before[first].rightHalf || now[first].rightHalf)) --first;
  if (last + 1 < width && (before[last + 1].rightHalf || now[last + 1].rightHalf)) ++last;
  // Blanks up to the end of the row are erased rather than written.
  int end = last;
  const auto blank = [&](int column) {
    return now[column].cell == nullptr || (!now[column].rightHalf && now[column].cell->blank());
  };
  bool blankToTheEnd = true;
  for (int column = last + 1; column < width && blankToTheEnd; ++column) {
    blankToTheEnd = blank(column);
  }
  if (blankToTheEnd) {
    while (end >= first && blank(end)) --end;
  }
  sequences::cursorTo(out, row, first + 1);
  for (int column = first; column <= end; ++column) {
    const Shown& shown = now[column];
    if (shown.rightHalf) continue;
    out += shown.cell == nullptr ? std::string_view(" ") : shownGlyph(*shown.cell, width_);
  }
  if (end < last) sequences::eraseToEndOfLine(out);
}

void DisplayModel::placeCursor(int row, const RowImage& image, int column, std::string& out) const {
  if (column <= width_) {
    sequences::cursorTo(out, row, column);
    return;
  }
  // The pending-wrap state is reached only by writing the last cell of the row again.
  int last = width_;
  if (image[last - 1].rightHalf && last > 1) --last;
  const Shown& shown = image[last - 1];
  sequences::cursorTo(out, row, last);
  out += shown.cell == nullptr ? std::string_view(" ") : shownGlyph(*shown.cell, width_);
}

void DisplayModel::relayout(Line line, std::optional<std::size_t> editing, std::string& out) {
  const ViewRows view = viewRowsOf(line, editing);
  const LinePlace cursor = cursorPlace(line, editing);
  const int top = viewTop(top_, view, textRows());
  std::string drawn;
  std::vector<RowRef> before = shownRows(top_, lines_.back());
  const int scroll = top - top_;
  if (scroll > 0 && scroll < textRows()) {
    // The text area scrolls up: the rows that stay on it need no drawing.
    sequences::cursorTo(drawn, textRows(), 1);
    drawn.append(static_cast<std::size_t>(scroll), '\n');
    before.erase(before.begin(), before.begin() + scroll);
    before.resize(static_cast<std::size_t>(textRows()));
  }
  const std::vector<RowRef> now = shownRows(top, line);
  const Line* lastBefore = &lines_.back();
  for (std::size_t i = 0; i < now.size(); ++i) {
    // Lines above the cursor's line are the same before and after.
    const bool untouched = before[i] == now[i] && now[i].line != &line && now[i].line != lastBefore;
    if (untouched || (before[i].line == nullptr && now[i].line == nullptr)) continue;
    drawDifference(static_cast<int>(i) + 1, imageOf(before[i]), imageOf(now[i]), drawn);
  }
  const int cursorRow = view.cursor - top + 1;
  placeCursor(cursorRow, imageOf(now[static_cast<std::size_t>(cursorRow - 1)]), cursor.column,
              drawn);
  out += drawn;
  // Nothing below throws.
  lines_.back() = std::move(line);
  editing_ = editing;
  top_ = top;
  cursorRow_ = view.cursor;
  column_ = cursor.column;
}

void DisplayModel::showOnLine(std::size_t from, const std::vector<Cell>& cells,
                              std::optional<std::size_t> cursor, std::string& out) {
  const Line& current = lines_.back();
  Line line(current.begin(),
            current.begin() + static_cast<std::ptrdiff_t>(std::min(from, current.size())));
  line.insert(line.end(), cells.begin(), cells.end());
  std::optional<std::size_t> editing;
  if (cursor) editing = std::min(from, current.size()) + *cursor;
  relayout(std::move(line), editing, out);
}

void DisplayModel::beginReply(std::string_view) {
  replyStart_ = lineLength();
}

void DisplayModel::showReply(const EditedReply& reply, std::string& out) {
  const std::vector<Cell> cells = cellsOf(reply.text, charset_);
  // The cell of the character that holds the edit position: behind the last for the end.
  std::size_t cursor = 0;
  std::size_t at = 0;
  while (cursor < cells.size() && at + cells[cursor].text.size() <= reply.position) {
    at += cells[cursor].text.size();
    ++cursor;
  }
  sequences::hideCursor(out);
  showOnLine(replyStart_, cells, cursor, out);
  sequences::showCursor(out);
}

void DisplayModel::showWholeReply(std::string_view reply, std::string& out) {
  sequences::hideCursor(out);
  showOnLine(replyStart_, cellsOf(reply, charset_), std::nullopt, out);
}

void DisplayModel::leaveEditing(std::string& out) {
  if (editing_) relayout(lines_.back(), std::nullopt, out);
}

void DisplayModel::reshape(int width, int rows) {
  width_ = std::max(width, 1);
  rows_ = std::max(rows, 1);
  const ViewRows view = viewRowsOf(lines_.back(), editing_);
  top_ = freshViewTop(view, textRows());
  cursorRow_ = view.cursor;
  column_ = cursorPlace(lines_.back(), editing_).column;
}

void DisplayModel::repaint(std::string& out) const {
  setTextArea(out);
  sequences::eraseDisplay(out);
  const std::vector<RowRef> shown = shownRows(top_, lines_.back());
  const RowImage blank(static_cast<std::size_t>(width_));
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (shown[i].line != nullptr) {
      drawDifference(static_cast<int>(i) + 1, blank, imageOf(shown[i]), out);
    }
  }
  placeCursor(row(), imageOf(shown[static_cast<std::size_t>(row() - 1)]), column_, out);
}

void DisplayModel::showAfresh(std::optional<DisplaySize> size, bool,
                              std::optional<EditedReply> editing, std::string& out) {
  // The model takes the new size only once the screen for it is built: when memory runs out
  // on the way, the model stays as it was.
  DisplayModel next = *this;
  next.reshape(size ? size->columns : width_, size ? size->rows : rows_);
  sequences::hideCursor(out);
  next.repaint(out);
  // The cursor back on the edit position (a stop left it behind the reply).
  if (editing) next.showReply(*editing, out);
  *this = std::move(next);
}

Row DisplayModel::rowCells(int row) const {
  Row cells(static_cast<std::size_t>(width_));
  if (row > textRows()) return cells;
  const RowImage image = imageOf(shownRows(top_, lines_.back())[static_cast<std::size_t>(row - 1)]);
  for (std::size_t i = 0; i < image.size(); ++i) {
    const Shown& shown = image[i];
    if (shown.cell == nullptr) continue;
    if (shown.rightHalf) {
      cells[i] = Cell{"", "", 0};
    } else {
      cells[i] = Cell{shown.cell->text, shownGlyph(*shown.cell, width_),
                      shownColumns(*shown.cell, width_)};
    }
  }
  return cells;
}

}  // namespace kelpra
