#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "console/text/character_set.h"

namespace kelpra::test {

// The oracle of the layout rule: a line of the display as a reader of the screen expects it,
// laid out afresh. Each row holds one glyph a column: the glyph of the character that starts
// there, "" on the right half of a wide one, a blank where nothing stands.
struct LaidOutCells {
  std::vector<std::vector<std::string>> rows;
  // From 0, the line's first row, and from 1.
  int cursorRow = 0;
  int cursorColumn = 1;
};

// The question and then the reply, each in the characters of the display, from column 1 of
// rows `width` columns wide; a character that does not fit into the rest of a row starts the
// next, and a wide one on a display of one column takes one, shown as "?". The cursor shows
// on the character of the reply that holds byte `position`; behind the reply's last character
// it shows on the next row (a blank one) when that one is full, or, with one text row, on that
// last character (the pending wrap). Defined here, so that the fuzz checks, built without the
// rest of the test support, use it too.
inline LaidOutCells layOutCells(std::string_view question, std::string_view reply,
                                std::size_t position, int width, int textRows,
                                const CharacterSet& charset) {
  LaidOutCells laid;
  const auto newRow = [&] { laid.rows.emplace_back(static_cast<std::size_t>(width), " "); };
  newRow();
  int column = 1;
  // Where the last character stands: the pending wrap shows the cursor there.
  int lastColumn = 1;
  bool placed = false;
  const auto put = [&](std::string_view text, std::size_t cursorByte) {
    for (std::size_t at = 0; at < text.size();) {
      const TextUnit unit = charset.unitAt(text, at);
      const bool noRoom = unit.columns == 2 && width < 2;
      const int columns = noRoom ? 1 : unit.columns;
      if (column + columns - 1 > width) {
        newRow();
        column = 1;
      }
      const int row = static_cast<int>(laid.rows.size()) - 1;
      if (!placed && cursorByte < at + unit.size) {
        laid.cursorRow = row;
        laid.cursorColumn = column;
        placed = true;
      }
      // Characters follow each other without a gap within a row.
      std::vector<std::string>& cells = laid.rows.back();
      std::string& glyph = cells[static_cast<std::size_t>(column - 1)];
      glyph.clear();
      if (noRoom) {
        glyph = "?";
      } else {
        charset.appendGlyph(glyph, text.substr(at, unit.size));
      }
      if (columns == 2) cells[static_cast<std::size_t>(column)] = "";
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
      newRow();
      ++laid.cursorRow;
      laid.cursorColumn = 1;
    } else if (column > width) {
      laid.cursorColumn = lastColumn;
    }
  }
  return laid;
}

}  // namespace kelpra::test
