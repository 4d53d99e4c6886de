/*
 * Checks that the display model keeps its cells and cursor in step with the bytes it appends to
 * out for the terminal. Rows and columns count from 1. The column may stand one past the width:
 * the cursor then waits behind the full row until the next character or a line end takes it down.
 */
#include "services/console/display_model.h"

#include <gtest/gtest.h>

#include <string>

namespace kelpra {
namespace {

std::string trimmed(const DisplayModel& display, int row) {
  std::string text = display.rowCells(row);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

void write(DisplayModel& display, const std::string& text, std::string& out) {
  for (const char c : text) display.put(static_cast<unsigned char>(c), out);
}

TEST(DisplayModel, WrapsAtTheRightEdgeThroughThePendingState) {
  DisplayModel display(10, 5, true);
  std::string out;
  display.clear(out);
  write(display, "0123456789", out);
  EXPECT_EQ(display.row(), 1);
  EXPECT_EQ(display.column(), 11);  // pending wrap
  display.lineEnd(out);
  EXPECT_EQ(display.row(), 2);  // exactly one row down, no empty row
  EXPECT_EQ(display.column(), 1);
  write(display, "0123456789AB", out);
  EXPECT_EQ(trimmed(display, 2), "0123456789");
  EXPECT_EQ(trimmed(display, 3), "AB");
  EXPECT_EQ(display.row(), 3);
  EXPECT_EQ(display.column(), 3);
}

TEST(DisplayModel, OnlyTheTextAreaScrollsAndTheLastRowStaysBlank) {
  DisplayModel display(10, 4, true);
  std::string out;
  display.clear(out);
  // A screen of 4 rows has 3 rows of text. The first two line ends move the cursor to row 3 and
  // the other three scroll, so "one" to "three" are gone.
  for (const char* line : {"one", "two", "three", "four", "five"}) {
    write(display, line, out);
    display.lineEnd(out);
  }
  EXPECT_EQ(trimmed(display, 1), "four");
  EXPECT_EQ(trimmed(display, 2), "five");
  EXPECT_EQ(trimmed(display, 3), "");
  EXPECT_EQ(trimmed(display, 4), "");
  EXPECT_EQ(display.row(), 3);
  EXPECT_EQ(display.scrolls(), 3u);
  // The terminal gets the scroll region of the text area.
  EXPECT_NE(out.find("\x1b[1;3r"), std::string::npos);
}

TEST(DisplayModel, MovingToThePendingStateRewritesTheLastCell) {
  DisplayModel display(4, 3, true);
  std::string out;
  display.clear(out);
  write(display, "abcd", out);
  out.clear();
  // Column 5 on a width of 4 is the pending state. It is reached by writing the last cell again,
  // so the d follows the move to column 4.
  display.moveTo(1, 5, out);
  EXPECT_EQ(out, "\x1b[1;4Hd");
  EXPECT_EQ(display.column(), 5);
  display.moveTo(1, 2, out);
  EXPECT_EQ(display.column(), 2);
}

TEST(DisplayModel, HighBytesAreGlyphsAndNeverControlBytes) {
  DisplayModel display(80, 3, true);
  std::string out;
  display.put(0x80, out);
  display.put(0xDB, out);
  display.put(0x9B, out);  // would be a C1 control introducer if sent raw
  // Seven bytes go out for three glyphs, yet the column moves by one for each glyph, from 1 to 4.
  EXPECT_EQ(out, "\xc3\x87\xe2\x96\x88\xc2\xa2");
  EXPECT_EQ(display.column(), 4);
  DisplayModel plain(80, 3, false);
  out.clear();
  plain.put(0x9B, out);
  plain.put(0x1B, out);
  EXPECT_EQ(out, "??");
}

}  // namespace
}  // namespace kelpra
