/*
 * Works out how an edited line should look on the screen and compares that with what a PtyScreen
 * shows. The line may be scrolled, so lineShownFault takes its place from the cursor: the laid-out
 * cursor row is matched with the real one, and the other rows follow from that.
 */
#include "tests/support/screen_layout.h"

#include <algorithm>

#include "console/text/character_set.h"
#include "tests/support/laid_out_line.h"
#include "tests/support/scripted_console_io.h"

namespace kelpra::test {

LaidOutLine layOutLine(std::string_view question, std::string_view reply, std::size_t position,
                       int width, int textRows) {
  const LaidOutCells cells = layOutCells(question, reply, position, width, textRows,
                                         CharacterSet(true, testCharacterWidth));
  LaidOutLine laid{{}, cells.cursorRow, cells.cursorColumn};
  for (const auto& row : cells.rows) {
    std::string& text = laid.rows.emplace_back();
    for (const std::string& glyph : row) text += glyph;
    while (!text.empty() && text.back() == ' ') text.pop_back();
  }
  return laid;
}

std::string lineShownFault(const PtyScreen& screen, std::string_view question,
                           std::string_view reply, std::size_t position) {
  // The last row is set aside unless it is the only one: 24 rows leave 23 for text.
  const int textRows = screen.rows() > 1 ? screen.rows() - 1 : 1;
  const LaidOutLine laid = layOutLine(question, reply, position, screen.columns(), textRows);
  const auto [cursorRow, cursorColumn] = screen.cursor();
  if (!screen.cursorVisible()) return "the cursor is hidden";
  if (cursorColumn != laid.cursorColumn) return "the cursor is not on the edit position";
  // The screen row of the line's first row, and of its last.
  const int first = cursorRow - laid.cursorRow;
  // With the cursor on screen row 3 and in the line's row 1, a line of three rows spans screen
  // rows 2 to 4.
  const int last = first + static_cast<int>(laid.rows.size()) - 1;
  // A line scrolled off the top has `first` below 1: at -1, screen row 1 must show the line's row
  // 2. Rows above the line are not checked, and those after it must be blank.
  for (int row = std::max(1, first); row <= textRows; ++row) {
    const auto index = static_cast<std::size_t>(row - first);
    const std::string expected = index < laid.rows.size() ? laid.rows[index] : "";
    if (screen.row(row) != expected) {
      return "row " + std::to_string(row) + " is not \"" + expected + "\"";
    }
  }
  if (screen.rows() > 1 && !screen.row(screen.rows()).empty()) return "the last row is not blank";
  if (first < 1 && last < textRows) return "rows stay empty below the line while its top is hidden";
  // For example, with 23 text rows a line spanning rows 5 to 25 could move up by two and show its
  // end.
  if (last > textRows && first > 1) return "the line's rows below the cursor are not shown";
  return "";
}

}  // namespace kelpra::test
