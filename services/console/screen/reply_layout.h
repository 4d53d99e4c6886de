#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "services/console/text/cells.h"
#include "services/console/text/character_set.h"

namespace kelpra {

// A reply laid out on the display as the display model would write it, from its start
// column on the first row. Rows are counted from 0, the reply's first row.
struct ReplyLayout {
  // The rows that the reply and the cursor take, W cells each; on row 0 the cells before the
  // start column are blank (they belong to the prompt).
  std::vector<Row> rows;
  // The cell where the character at the edit position is drawn, or will be drawn when the
  // edit position is at the end: at column 1 of the next row when the last row is full.
  int cursorRow = 0;
  int cursorColumn = 1;
  // The row that holds the reply's last character (row 0 when the reply is empty): the line
  // end after the reply goes to the row below it.
  int lastRow = 0;
};

// `startColumn` runs from 1 to W + 1 (the prompt ended in the last column).
ReplyLayout layOutReply(std::string_view reply, std::size_t position, int startColumn, int width,
                        const CharacterSet& charset);

}  // namespace kelpra
