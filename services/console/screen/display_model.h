#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "services/console/text/cells.h"
#include "services/console/text/character_set.h"

namespace kelpra {

// The display as the console sees it: W columns, a text area of every row but the last
// (only it scrolls; with one row or two it is the first row alone), the cells and the cursor.
// Column W + 1 is the pending-wrap state after a character in column W. Each operation
// appends to `out` the bytes that make the terminal do the same, so model and screen stay in
// step; the model is what the screen shows.
//
// A teletype display (one that cannot move its cursor) gets lines of text instead: characters and
// line ends, no escape sequence, no wrapping, no rows; only its column is followed.
class DisplayModel {
 public:
  DisplayModel(int width, int rows, CharacterSet charset, bool teletype);

  int width() const { return width_; }
  int rows() const { return static_cast<int>(cells_.size()); }
  // The rows of the text area: all but the last, at least one.
  int textRows() const { return rows() > 1 ? rows() - 1 : 1; }
  int row() const { return row_; }
  int column() const { return column_; }
  bool teletype() const { return teletype_; }
  const CharacterSet& charset() const { return charset_; }
  // How often the text area has scrolled, so that callers can follow a row upwards.
  std::uint64_t scrolls() const { return scrolls_; }
  const Row& rowCells(int row) const { return cells_[row - 1]; }

  // Blanks every row, last one included, and puts the cursor at row 1, column 1.
  void clear(std::string& out);
  // Writes a text at the cursor: the bell, line ends for 13 and 10, characters.
  void write(std::string_view text, std::string& out);
  // One character (a unit of text) at the cursor; in the pending-wrap state, or when a wide
  // character does not fit into the row, a line end comes first.
  void put(std::string_view unit, int columns, std::string& out);
  // Column 1 of the next row, or of the same row after the text area scrolled up.
  void lineEnd(std::string& out);
  // Moves the cursor within the text area; column W + 1 gives the pending-wrap state.
  void moveTo(int row, int column, std::string& out);
  // Makes a row of the text area show the cells, writing only the part that differs; the
  // cursor stands behind what was written.
  void drawRow(int row, const Row& cells, std::string& out);
  // On a teletype display: moves the cursor back by columns with backspaces.
  void backspace(int columns, std::string& out);

  // A new size, for the model only: rows and columns are cut or padded, and rows leave at
  // the top (as if scrolled away) until `keepRow` is within the text area. The screen is
  // not trusted after this: repaint shows the model.
  void reshape(int width, int rows, int keepRow);
  // Shows the whole model afresh: the scroll region, every cell and the cursor.
  void repaint(std::string& out);

 private:
  Row& cellsOf(int row) { return cells_[row - 1]; }
  // Sets the scroll region to the text area (none when it is one row) and homes the cursor.
  void setTextArea(std::string& out) const;
  // Puts cells into a row from a column on; the other half of a wide character that they
  // cover in part becomes a blank, as it does on the terminal.
  void setCells(int row, int column, const std::vector<Cell>& cells);
  void scrollTextArea();

  std::vector<Row> cells_;
  int width_;
  int row_ = 1;
  int column_ = 1;
  std::uint64_t scrolls_ = 0;
  CharacterSet charset_;
  bool teletype_;
};

}  // namespace kelpra
