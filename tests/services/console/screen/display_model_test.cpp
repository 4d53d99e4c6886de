#include "services/console/screen/display_model.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/scripted_console_io.h"

namespace kelpra {
namespace {

const CharacterSet kUtf8(true, test::testCharacterWidth);

std::string trimmed(const DisplayModel& display, int row) {
  std::string text = textOf(display.rowCells(row));
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

DisplayModel cleared(int width, int rows, std::string& out) {
  DisplayModel display(width, rows, kUtf8, false);
  display.clear(out);
  return display;
}

TEST(DisplayModel, WrapsAtTheRightEdgeThroughThePendingState) {
  std::string out;
  DisplayModel display = cleared(10, 5, out);
  display.write("0123456789", out);
  EXPECT_EQ(display.row(), 1);
  EXPECT_EQ(display.column(), 11);  // pending wrap
  out.clear();
  display.write("\n", out);
  EXPECT_EQ(display.row(), 2);  // exactly one row down, no empty row
  EXPECT_EQ(display.column(), 1);
  // From the pending state the cursor goes to column 1 by position, never by a carriage
  // return that a terminal could take for no move at all.
  EXPECT_EQ(out, "\x1b[1;1H\n");
  display.write("0123456789AB", out);
  EXPECT_EQ(trimmed(display, 2), "0123456789");
  EXPECT_EQ(trimmed(display, 3), "AB");
  EXPECT_EQ(display.column(), 3);
}

TEST(DisplayModel, OnlyTheTextAreaScrollsAndTheLastRowStaysBlank) {
  std::string out;
  DisplayModel display = cleared(10, 4, out);
  display.write("one\ntwo\nthree\nfour\nfive\n", out);
  EXPECT_EQ(trimmed(display, 1), "four");
  EXPECT_EQ(trimmed(display, 2), "five");
  EXPECT_EQ(trimmed(display, 3), "");
  EXPECT_EQ(trimmed(display, 4), "");
  EXPECT_EQ(display.row(), 3);
  EXPECT_EQ(display.scrolls(), 3u);
  EXPECT_NE(out.find("\x1b[1;3r"), std::string::npos);
}

// A scroll region of one row is not valid: with one or two rows the one text row is blanked
// in place, and the region is left at the whole screen.
TEST(DisplayModel, ATextAreaOfOneRow) {
  for (const int rows : {1, 2}) {
    std::string out;
    DisplayModel display = cleared(5, rows, out);
    EXPECT_EQ(out.find("\x1b[1;1r"), std::string::npos) << rows;
    EXPECT_NE(out.find("\x1b[r"), std::string::npos) << rows;
    display.write("abc", out);
    out.clear();
    display.write("\nde", out);
    EXPECT_EQ(out, "\r\x1b[Kde") << rows;
    EXPECT_EQ(trimmed(display, 1), "de") << rows;
    EXPECT_EQ(display.row(), 1);
    EXPECT_EQ(display.scrolls(), 1u);
  }
}

TEST(DisplayModel, MovingToThePendingStateRewritesTheLastCell) {
  std::string out;
  DisplayModel display = cleared(4, 3, out);
  display.write("abcd", out);
  out.clear();
  display.moveTo(1, 5, out);
  EXPECT_EQ(out, "\x1b[1;4Hd");
  EXPECT_EQ(display.column(), 5);
  display.moveTo(1, 2, out);
  EXPECT_EQ(display.column(), 2);
}

TEST(DisplayModel, GlyphsForBytesAndCharactersOfUtf8) {
  std::string out;
  DisplayModel display(80, 3, kUtf8, false);
  // 0x9B would be a C1 control introducer if sent raw, 127 the delete control.
  display.write("\x80\xdb\x9b\x7f", out);
  EXPECT_EQ(out, "\xc3\x87\xe2\x96\x88\xc2\xa2\xe2\x8c\x82");
  out.clear();
  display.write("\xc3\xa9\xe4\xb8\xad\xc2\x9b", out);
  // é and 中 as themselves; C2 9B is valid UTF-8 of a control, so its bytes are glyphs.
  EXPECT_EQ(out, "\xc3\xa9\xe4\xb8\xad\xe2\x94\xac\xc2\xa2");
  EXPECT_EQ(display.column(), 1 + 4 + 1 + 2 + 2);
  DisplayModel plain(80, 3, CharacterSet(), false);
  out.clear();
  plain.write("\x9b\x1b", out);
  EXPECT_EQ(out, "??");
}

TEST(DisplayModel, AWideCharacterDoesNotSplitAcrossRows) {
  std::string out;
  DisplayModel display = cleared(5, 4, out);
  display.write("abcd\xe4\xb8\xad", out);
  EXPECT_EQ(trimmed(display, 1), "abcd");
  EXPECT_EQ(textOf(display.rowCells(2)).substr(0, 3), "\xe4\xb8\xad");
  EXPECT_EQ(display.column(), 3);
  // One column leaves no room at all: "?" stands for it.
  DisplayModel narrow = cleared(1, 3, out);
  out.clear();
  narrow.write("\xe4\xb8\xad", out);
  EXPECT_EQ(out, "?");
}

TEST(DisplayModel, DrawRowWritesOnlyWhatDiffersAndWideCharactersWhole) {
  std::string out;
  DisplayModel display = cleared(6, 3, out);
  display.write(
      "ab\xe4\xb8\xad"
      "cd",
      out);
  Row row = display.rowCells(1);
  out.clear();
  display.drawRow(1, row, out);
  EXPECT_EQ(out, "");
  row[5] = Cell{"x", "x", 1};
  display.drawRow(1, row, out);
  EXPECT_EQ(out, "\x1b[1;6Hx");
  EXPECT_EQ(display.column(), 7);
  // Changing the right half of the wide character rewrites it from its left half.
  row[2] = Cell{};
  row[3] = Cell{"y", "y", 1};
  out.clear();
  display.drawRow(1, row, out);
  EXPECT_EQ(out, "\x1b[1;3H y");
  EXPECT_EQ(trimmed(display, 1), "ab ycx");
}

TEST(DisplayModel, ReshapeCutsRowsAndKeepsARowOnTheScreen) {
  std::string out;
  DisplayModel display = cleared(10, 6, out);
  display.write("0123456789\nline2\nline3\nline4", out);
  display.reshape(4, 3, 4);
  // Two text rows: the rows above row 4 leave, as if scrolled away.
  EXPECT_EQ(display.textRows(), 2);
  EXPECT_EQ(trimmed(display, 1), "line");
  EXPECT_EQ(trimmed(display, 2), "line");
  EXPECT_EQ(display.scrolls(), 2u);
  EXPECT_EQ(display.row(), 2);
  EXPECT_EQ(display.column(), 5);  // column 6 is past the row: the pending-wrap state
  out.clear();
  display.repaint(out);
  EXPECT_EQ(out, "\x1b[1;2r\x1b[0m\x1b[2J\x1b[1;1Hline\x1b[2;1Hline\x1b[2;4He");
}

}  // namespace
}  // namespace kelpra
