#include "tests/support/screen_layout.h"

#include <algorithm>

#include "console/text/character_set.h"
#include "tests/support/scripted_console_io.h"

namespace kelpra::test {

LaidOutLine layOutLine(std::string_view question, std::string_view reply, std::size_t position,
                       int width, int textRows) {
  const CharacterSet charset(true, testCharacterWidth);
  LaidOutLine laid{{""}, 0, 1};
  int column = 1;
  int lastColumn = 1;
  bool placed = false;
  const auto put = [&](std::string_view text, std::size_t cursorByte) {
    for (std::size_t at = 0; at < text.size();) {
      const TextUnit unit = charset.unitAt(text, at);
      const int columns = unit.columns == 2 && width < 2 ? 1 : unit.columns;
      if (column + columns - 1 > width) {
        laid.rows.emplace_back();
        column = 1;
      }
      if (!placed && cursorByte < at + unit.size) {
        laid.cursorRow = static_cast<int>(laid.rows.size()) - 1;
        laid.cursorColumn = column;
        placed = true;
      }
      // Characters follow each other without a gap within a row.
      std::string& row = laid.rows.back();
      if (columns < unit.columns) {
        row += '?';
      } else {
        charset.appendGlyph(row, text.substr(at, unit.size));
      }
      lastColumn = column;
      column += columns;
      at += unit.size;
    }
  };
  put(question, std::string::npos);
  put(reply, position);
  if (!placed) {
    laid.cursorRow = static_cast<int>(laid.rows.size()) - 1;
    laid.cursorColumn = column;
    if (column > width && textRows > 1) {
      laid.rows.emplace_back();
      ++laid.cursorRow;
      laid.cursorColumn = 1;
    } else if (column > width) {
      laid.cursorColumn = lastColumn;
    }
  }
  for (auto& row : laid.rows) {
    while (!row.empty() && row.back() == ' ') row.pop_back();
  }
  return laid;
}

std::string lineShownFault(const PtyScreen& screen, std::string_view question,
                           std::string_view reply, std::size_t position) {
  const int textRows = screen.rows() > 1 ? screen.rows() - 1 : 1;
  const LaidOutLine laid = layOutLine(question, reply, position, screen.columns(), textRows);
  const auto [cursorRow, cursorColumn] = screen.cursor();
  if (!screen.cursorVisible()) return "the cursor is hidden";
  if (cursorColumn != laid.cursorColumn) return "the cursor is not on the edit position";
  // The screen row of the line's first row, and of its last.
  const int first = cursorRow - laid.cursorRow;
  const int last = first + static_cast<int>(laid.rows.size()) - 1;
  for (int row = std::max(1, first); row <= textRows; ++row) {
    const auto index = static_cast<std::size_t>(row - first);
    const std::string expected = index < laid.rows.size() ? laid.rows[index] : "";
    if (screen.row(row) != expected) {
      return "row " + std::to_string(row) + " is not \"" + expected + "\"";
    }
  }
  if (screen.rows() > 1 && !screen.row(screen.rows()).empty()) return "the last row is not blank";
  if (first < 1 && last < textRows) return "rows stay empty below the line while its top is hidden";
  if (last > textRows && first > 1) return "the line's rows below the cursor are not shown";
  return "";
}

}  // namespace kelpra::test
