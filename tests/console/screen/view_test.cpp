#include "console/screen/view.h"

#include <gtest/gtest.h>

namespace kelpra {
namespace {

// Rows are counted from the first row kept; a text area of four rows.
TEST(View, TheTopMovesAsLittleAsTheRuleAllows) {
  const struct {
    const char* what;
    int top;
    ViewRows rows;
    int expected;
  } cases[] = {
      {"everything fits", 0, {2, 2, 2}, 0},
      {"the cursor below the bottom: scrolled up for it", 0, {5, 5, 5}, 2},
      {"the cursor above the top: down to it", 6, {4, 4, 9}, 4},
      {"the line's rows below the cursor while its first row stays", 0, {3, 2, 7}, 2},
      {"far below a line too tall to show: just far enough for the cursor", 0, {8, 2, 9}, 5},
      {"no row left empty at the bottom while rows above are hidden", 6, {5, 4, 5}, 2},
      {"nothing hidden, nothing to move", 3, {5, 3, 6}, 3},
      {"a line taller than the text area, the cursor on its first row", 5, {2, 2, 9}, 2},
  };
  for (const auto& c : cases) EXPECT_EQ(viewTop(c.top, c.rows, 4), c.expected) << c.what;
}

TEST(View, AFreshViewShowsAsMuchAboveTheCursorAsFits) {
  const struct {
    ViewRows rows;
    int textRows;
    int expected;
  } cases[] = {
      {{3, 3, 3}, 4, 0},   // everything fits
      {{9, 8, 9}, 4, 6},   // the cursor on the bottom row
      {{8, 8, 12}, 4, 8},  // a tall line shown from the cursor's row, its first
      {{9, 9, 9}, 1, 9},   // one text row: the cursor's own
      // A reply taller than the text area, the cursor inside it: the rows before the cursor,
      // the cursor on the bottom row, the rest of the reply below it out of view.
      {{14, 10, 21}, 4, 11},
      // The line's first row and the cursor fit: from the first row, as much below as fits.
      {{12, 10, 21}, 4, 10},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(freshViewTop(c.rows, c.textRows), c.expected)
        << c.rows.cursor << " " << c.rows.lineStart << " " << c.rows.last;
  }
}

}  // namespace
}  // namespace kelpra
