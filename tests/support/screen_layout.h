#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/pty_screen.h"

namespace kelpra::test {

// A line of the display as a reader of the screen expects it, laid out afresh: its rows (as
// PtyScreen::row gives them, without trailing blanks) and the cell where the cursor shows.
struct LaidOutLine {
  std::vector<std::string> rows;
  // From 0, the line's first row, and from 1.
  int cursorRow = 0;
  int cursorColumn = 1;
};

// The question and then the reply laid out (see layOutCells) in the characters of a UTF-8
// display with the widths of testCharacterWidth.
LaidOutLine layOutLine(std::string_view question, std::string_view reply, std::size_t position,
                       int width, int textRows);

// Why the screen does not show the line as the last one of its text area, with the cursor
// shown in its place; "" when it does. Every row of the text area that holds a row of the
// line shows it, the rows below it are blank and so is the screen's last row; the rows above
// the cursor show as much of the line as fits, and the rows below it as much as the line's
// first row allows.
std::string lineShownFault(const PtyScreen& screen, std::string_view question,
                           std::string_view reply, std::size_t position);

}  // namespace kelpra::test
