#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kelpra {

// The display as the console sees it: W columns, a text area of every row but the last
// (only it scrolls), the characters in its cells and the cursor. Column W + 1 is the
// pending-wrap state after a character in column W. Each operation appends to `out` the
// bytes that make the terminal do the same, so model and screen stay in step.
class DisplayModel {
 public:
  DisplayModel(int width, int rows, bool utf8);

  int width() const { return width_; }
  int rows() const { return static_cast<int>(cells_.size()); }
  // The rows of the text area: all but the last, at least one.
  int textRows() const { return rows() > 1 ? rows() - 1 : 1; }
  int row() const { return row_; }
  int column() const { return column_; }
  // How often the text area has scrolled, so that callers can follow a row upwards.
  std::uint64_t scrolls() const { return scrolls_; }
  // The characters of a row, W bytes (blanks where nothing stands).
  const std::string& rowCells(int row) const { return cells_[row - 1]; }

  // Blanks every row, last one included, and puts the cursor at row 1, column 1.
  void clear(std::string& out);
  // A new size: the text area is set up again and the cursor kept where it fits.
  void resize(int width, int rows, std::string& out);
  // A character at the cursor; in the pending-wrap state a line end comes first.
  void put(unsigned char byte, std::string& out);
  // Column 1 of the next row, or of the same row after the text area scrolled up.
  void lineEnd(std::string& out);
  void bell(std::string& out);
  // Moves the cursor within the text area; column W + 1 gives the pending-wrap state.
  void moveTo(int row, int column, std::string& out);

 private:
  std::vector<std::string> cells_;
  int width_;
  int row_ = 1;
  int column_ = 1;
  std::uint64_t scrolls_ = 0;
  bool utf8_;
};

}  // namespace kelpra
