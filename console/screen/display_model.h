#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen/display.h"
#include "console/screen/line_layout.h"
#include "console/screen/view.h"
#include "console/text/cells.h"
#include "console/text/character_set.h"

namespace kelpra {

// The screen as the console sees it: W columns, a text area of every row but the last
// (only it scrolls; with one row or two it is the first row alone), and the lines of text
// that it shows, each kept whole: its cells, wrapped at whatever width the display has. The
// text area shows a window of the laid-out lines (see viewTop) with the cursor in it; column
// W + 1 is the pending-wrap state after a character in column W. Each operation appends to
// `out` the bytes that make the terminal do the same, so model and screen stay in step.
//
// The lines kept are the last kMostKeptLines, in view or not, so that a larger display shows
// again what a smaller one wrapped or scrolled out of view.
class DisplayModel final : public Display {
 public:
  // The most lines kept: many more than a dialogue writes, few enough to lay out afresh at
  // every key.
  static constexpr std::size_t kMostKeptLines = 500;

  DisplayModel(int width, int rows, CharacterSet charset);

  int width() const override { return width_; }
  int rows() const { return rows_; }
  // The rows of the text area: all but the last, at least one.
  int textRows() const { return rows_ > 1 ? rows_ - 1 : 1; }
  // The cursor's row on the screen, within the text area, and its column.
  int row() const { return cursorRow_ - top_ + 1; }
  int column() const override { return column_; }
  const CharacterSet& charset() const override { return charset_; }
  // What a row of the screen shows, one cell per column.
  Row rowCells(int row) const;
  // The cells of the cursor's line so far: where something shown on the line from now on
  // begins.
  std::size_t lineLength() const { return lines_.back().size(); }

  // Blanks every row, last one included, and puts the cursor at row 1, column 1, hidden.
  void clear(std::string& out) override;
  // Column 1 of the next row, or of the same row after the text area scrolled up; a new line.
  void lineEnd(std::string& out) override;
  // Makes the cursor's line hold `cells` from its cell `from` on, and redraws what changed.
  // The cursor stands on cell `cursor` of them (their count: behind the last, on the next row
  // after a full one while the text area has two rows or more), as while a key is awaited;
  // without one it stands behind the line, as output leaves it.
  void showOnLine(std::size_t from, const std::vector<Cell>& cells,
                  std::optional<std::size_t> cursor, std::string& out);

  // The reply stands on the cursor's line from the cell where it begins, in the cells of its
  // characters; the cursor stands on the character that holds the edit position (a
  // redirected input edits byte by byte).
  void beginReply(std::string_view question) override;
  void showReply(const EditedReply& reply, std::string& out) override;
  void showWholeReply(std::string_view reply, std::string& out) override;
  // Takes the new size, then shows every row afresh (see reshape and repaint).
  void showAfresh(std::optional<DisplaySize> size, bool continued,
                  std::optional<EditedReply> editing, std::string& out) override;

  // A new size, for the model only: the lines are laid out again at the width and the text
  // area shows as much above the cursor as fits. The screen is not trusted after this:
  // repaint shows the model.
  void reshape(int width, int rows);
  // Shows the whole model afresh: the scroll region, every row and the cursor.
  void repaint(std::string& out) const;

 private:
  // Writes the character behind the cursor's line; one that arrives in the pending-wrap
  // state, or a wide one that does not fit into the row, goes to the next row.
  void writeCharacter(std::string_view bytes, int columns, std::string& out) override;

  // A row of a line, as a row of the screen shows it; no line for a row below them all.
  struct RowRef {
    const Line* line = nullptr;
    int row = 0;

    friend bool operator==(const RowRef&, const RowRef&) = default;
  };
  // One column of a screen row: the cell drawn there (none for a blank), and whether the
  // column is the right half of a wide one.
  struct Shown {
    const Cell* cell = nullptr;
    bool rightHalf = false;
  };
  using RowImage = std::vector<Shown>;

  // The rows that decide the view, and where the cursor stands on its line, with `last` as
  // the cursor's line.
  ViewRows viewRowsOf(const Line& last, std::optional<std::size_t> editing) const;
  LinePlace cursorPlace(const Line& last, std::optional<std::size_t> editing) const;
  // The rows of the text area from layout row `top` on, with `last` as the cursor's line.
  std::vector<RowRef> shownRows(int top, const Line& last) const;
  RowImage imageOf(const RowRef& row) const;
  bool sameLook(const Shown& a, const Shown& b) const;
  // Draws the part of a screen row that differs between the two images.
  void drawDifference(int row, const RowImage& before, const RowImage& now, std::string& out) const;
  // Puts the terminal's cursor on a screen row, whose image it is, at the column; column
  // W + 1 gives the pending-wrap state.
  void placeCursor(int row, const RowImage& image, int column, std::string& out) const;
  // Sets the scroll region to the text area (none when it is one row) and homes the cursor.
  void setTextArea(std::string& out) const;

  // Makes `line` the cursor's line, with the cursor on it as showOnLine says, and redraws
  // what changed. Nothing changes unless all of it succeeds.
  void relayout(Line line, std::optional<std::size_t> editing, std::string& out);
  // The cursor behind the line, as output leaves it.
  void leaveEditing(std::string& out);
  // The cursor to column 1 of the next row, the text area scrolling up from its last row.
  void advanceRow(std::string& out);
  // Lets the oldest lines go, out of view, beyond kMostKeptLines.
  void dropHiddenLines();

  std::deque<Line> lines_;
  int width_;
  int rows_;
  // The layout row on the text area's first row, and the cursor's row, both counted from
  // the first row of the first line kept.
  int top_ = 0;
  int cursorRow_ = 0;
  int column_ = 1;
  // The cell of the cursor's line that the cursor stands on while a key is awaited.
  std::optional<std::size_t> editing_;
  // The cell of the cursor's line where the reply begins.
  std::size_t replyStart_ = 0;
  CharacterSet charset_;
};

}  // namespace kelpra
