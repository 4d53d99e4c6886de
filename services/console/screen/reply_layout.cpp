/*
 * Works out which cells a reply takes and where the cursor belongs, without writing anything, by
 * walking the reply unit by unit and wrapping as it goes.
 */
#include "services/console/screen/reply_layout.h"

namespace kelpra {

ReplyLayout layOutReply(std::string_view reply, std::size_t position, int startColumn, int width,
                        const CharacterSet& charset) {
  ReplyLayout layout;
  layout.rows.emplace_back(width);
  int row = 0;
  int column = startColumn;
  bool cursorPlaced = false;
  for (std::size_t at = 0; at < reply.size();) {
    const TextUnit unit = charset.unitAt(reply, at);
    const std::vector<Cell> cells =
        cellsOf(reply.substr(at, unit.size), unit.columns, width, charset);
    const int taken = static_cast<int>(cells.size());
    if (wrapsBefore(column, taken, width)) {
      ++row;
      column = 1;
      layout.rows.emplace_back(width);
    }
    // Tested after the wrap, so that the cursor goes to the row where the character is really
    // drawn.
    if (!cursorPlaced && position < at + unit.size) {
      layout.cursorRow = row;
      layout.cursorColumn = column;
      cursorPlaced = true;
    }
    for (int i = 0; i < taken; ++i) layout.rows[row][column - 1 + i] = cells[i];
    column += taken;
    at += unit.size;
  }
  layout.lastRow = row;
  if (!cursorPlaced) {
    // At width 80, "ab" from column 79 ends with column 81: the cursor gets a new row 1, column 1,
    // while lastRow stays 0.
    if (column > width) {
      layout.rows.emplace_back(width);
      layout.cursorRow = row + 1;
      layout.cursorColumn = 1;
    } else {
      layout.cursorRow = row;
      layout.cursorColumn = column;
    }
  }
  return layout;
}

}  // namespace kelpra
