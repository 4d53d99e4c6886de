/*
 * Lays out lines of cells in rows of a given width and compares the result with a table. Each text
 * becomes cells first; placeOf then gives the place of each cell and rowsOf the row count. Rows
 * count from 0, columns from 1.
 */
#include "console/screen/line_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/scripted_console_io.h"

namespace kelpra {
namespace {

const CharacterSet kUtf8(true, test::testCharacterWidth);
const std::string kWide = "\xe4\xb8\xad";

// Where every cell of a line stands, and behind the last one, at a width.
TEST(LineLayout, WhereTheCellsOfALineStand) {
  const struct {
    const char* what;
    std::string text;
    int width;
    // One entry more than the line has cells, the last for the place behind it. A wide character
    // is a single cell, so "abc" and one make five places.
    std::vector<LinePlace> places;
    int rows;
  } cases[] = {
      {"an empty line", "", 4, {{0, 1}}, 1},
      {"within a row", "ab", 4, {{0, 1}, {0, 2}, {0, 3}}, 1},
      {"a full row: the pending wrap behind it",
       "abcd",
       4,
       {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}},
       1},
      {"wrapped", "abcde", 4, {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {1, 1}, {1, 2}}, 2},
      {"a wide character that does not fit the last column",
       "abc" + kWide,
       4,
       {{0, 1}, {0, 2}, {0, 3}, {1, 1}, {1, 3}},
       2},
      {"a wide character on a display of one column takes one",
       kWide + "a",
       1,
       {{0, 1}, {1, 1}, {1, 2}},
       2},
  };
  for (const auto& c : cases) {
    const Line line = cellsOf(c.text, kUtf8);
    std::vector<LinePlace> places;
    for (std::size_t i = 0; i <= line.size(); ++i) places.push_back(placeOf(line, i, c.width));
    EXPECT_EQ(places, c.places) << c.what;
    EXPECT_EQ(rowsOf(line, c.width), c.rows) << c.what;
  }
  // Two columns cannot fit in a width of 1, so "?" stands in; 2 is the least width that shows the
  // character.
  EXPECT_EQ(shownGlyph(cellsOf(kWide, kUtf8)[0], 1), "?");
  EXPECT_EQ(shownGlyph(cellsOf(kWide, kUtf8)[0], 2), kWide);
}

}  // namespace
}  // namespace kelpra
