#include "console/screen/display_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/scripted_console_io.h"

namespace kelpra {
namespace {

const CharacterSet kUtf8(true, test::testCharacterWidth);

std::string trimmed(const DisplayModel& display, int row) {
  std::string text = textOf(display.rowCells(row));
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Every row of the text area, trimmed.
std::vector<std::string> rowsOf(const DisplayModel& display) {
  std::vector<std::string> rows;
  for (int row = 1; row <= display.textRows(); ++row) rows.push_back(trimmed(display, row));
  return rows;
}

DisplayModel cleared(int width, int rows, std::string& out) {
  DisplayModel display(width, rows, kUtf8);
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
  EXPECT_EQ(rowsOf(display), (std::vector<std::string>{"four", "five", ""}));
  EXPECT_EQ(trimmed(display, 4), "");
  EXPECT_EQ(display.row(), 3);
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
  }
}

TEST(DisplayModel, GlyphsForBytesAndCharactersOfUtf8) {
  std::string out;
  DisplayModel display(80, 3, kUtf8);
  // 0x9B would be a C1 control introducer if sent raw, 127 the delete control.
  display.write("\x80\xdb\x7f\x9b", out);
  EXPECT_EQ(out, "\xc3\x87\xe2\x96\x88\xe2\x8c\x82\xc2\xa2");
  out.clear();
  display.write("\xc3\xa9\xe4\xb8\xad\xc2\x9b", out);
  // é and 中 as themselves; C2 9B is valid UTF-8 of a control, which the placeholder shows.
  EXPECT_EQ(out, "\xc3\xa9\xe4\xb8\xad\xef\xbf\xbd");
  EXPECT_EQ(display.column(), 1 + 4 + 1 + 2 + 1);
  DisplayModel plain(80, 3, CharacterSet());
  out.clear();
  plain.write("\x9b\x1b", out);
  EXPECT_EQ(out, "??");
}

// A combining mark is sent right behind its character and shares its cell.
TEST(DisplayModel, ACombiningMarkJoinsTheCharacterBeforeIt) {
  std::string out;
  DisplayModel display = cleared(10, 3, out);
  out.clear();
  display.write("Cafe\xcc\x81!", out);
  EXPECT_EQ(out, "Cafe\xcc\x81!");
  EXPECT_EQ(display.column(), 6);
  EXPECT_EQ(display.rowCells(1)[3].text, "e\xcc\x81");
  EXPECT_EQ(display.rowCells(1)[4].text, "!");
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

// The lines are kept whole: a narrower display shows them wrapped again, a wider one whole,
// and the lines pushed out of view by the narrow one come back.
TEST(DisplayModel, LinesStayWholeThroughEveryNewSize) {
  std::string out;
  DisplayModel display = cleared(20, 6, out);
  display.write("greeting line here\n\nName? abc", out);
  const std::vector<std::string> wide = {"greeting line here", "", "Name? abc", "", ""};
  EXPECT_EQ(rowsOf(display), wide);
  display.reshape(8, 4);
  // Three text rows: the rows above the cursor's show as much as fits.
  EXPECT_EQ(rowsOf(display), (std::vector<std::string>{"", "Name? ab", "c"}));
  EXPECT_EQ(display.row(), 3);
  EXPECT_EQ(display.column(), 2);
  display.reshape(20, 6);
  EXPECT_EQ(rowsOf(display), wide);
  EXPECT_EQ(display.row(), 3);
  EXPECT_EQ(display.column(), 10);
  out.clear();
  display.repaint(out);
  EXPECT_EQ(out, "\x1b[1;5r\x1b[0m\x1b[2J\x1b[1;1Hgreeting line here\x1b[3;1HName? abc\x1b[3;10H");
}

// The lines that output scrolled above the text area are kept: a taller or wider display
// shows them again, up to the most lines kept.
TEST(DisplayModel, LinesThatOutputScrolledAwayComeBackOnALargerDisplay) {
  std::string out;
  DisplayModel display = cleared(10, 3, out);
  display.write("one\ntwo\nthree", out);
  EXPECT_EQ(rowsOf(display), (std::vector<std::string>{"two", "three"}));
  display.reshape(10, 6);
  EXPECT_EQ(rowsOf(display), (std::vector<std::string>{"one", "two", "three", "", ""}));

  DisplayModel many = cleared(10, 3, out);
  const std::size_t lines = DisplayModel::kMostKeptLines + 20;
  for (std::size_t i = 0; i < lines; ++i) many.write(std::to_string(i) + "\n", out);
  many.reshape(10, static_cast<int>(lines) + 10);
  const std::vector<std::string> rows = rowsOf(many);
  EXPECT_EQ(rows.front(), std::to_string(lines + 1 - DisplayModel::kMostKeptLines));
  EXPECT_EQ(rows[DisplayModel::kMostKeptLines - 2], std::to_string(lines - 1));
}

// A line that a resize has pushed out of view only partly is shown whole once there is room.
TEST(DisplayModel, ALongLineCutAtTheTopIsShownWholeWhenItFits) {
  std::string out;
  DisplayModel display = cleared(4, 3, out);
  display.write("abcdefghij", out);
  EXPECT_EQ(rowsOf(display), (std::vector<std::string>{"efgh", "ij"}));
  display.reshape(10, 3);
  EXPECT_EQ(rowsOf(display), (std::vector<std::string>{"abcdefghij", ""}));
  EXPECT_EQ(display.column(), 11);
}

std::vector<Cell> cells(std::string_view text) {
  return cellsOf(text, kUtf8);
}

TEST(DisplayModel, ShowOnLineDrawsOnlyWhatDiffers) {
  std::string out;
  DisplayModel display = cleared(10, 4, out);
  display.write("Q? ", out);
  const std::size_t start = display.lineLength();
  out.clear();
  display.showOnLine(start, cells("abc"), 3, out);
  EXPECT_EQ(out, "\x1b[1;4Habc\x1b[1;7H");
  out.clear();
  // Overwriting one character in the middle draws that one alone.
  display.showOnLine(start, cells("aXc"), 2, out);
  EXPECT_EQ(out, "\x1b[1;5HX\x1b[1;6H");
  out.clear();
  // What is left over from a longer reply is erased.
  display.showOnLine(start, cells("a"), 1, out);
  EXPECT_EQ(out, "\x1b[1;5H\x1b[K\x1b[1;5H");
  EXPECT_EQ(trimmed(display, 1), "Q? a");
  out.clear();
  // A wide character is drawn whole when its right half changes.
  display.showOnLine(start, cells("\xe4\xb8\xad"), 1, out);
  display.showOnLine(start, cells("\xe4\xb8\xadZ"), 1, out);
  out.clear();
  display.showOnLine(start, cells("ab"), 2, out);
  EXPECT_EQ(out, "\x1b[1;4Hab\x1b[K\x1b[1;6H");
  // Without a cursor the cursor stands behind the line, as output leaves it.
  out.clear();
  display.showOnLine(start, cells("abcdefg"), std::nullopt, out);
  EXPECT_EQ(display.column(), 11);
  EXPECT_EQ(out, "\x1b[1;6Hcdefg\x1b[1;10Hg");
}

// Behind a full row the cursor that awaits a key stands on the next row; with one text row
// it stays in the pending-wrap place, so that the row shows what stands before it.
TEST(DisplayModel, TheCursorBehindAFullRow) {
  for (const int rows : {2, 5}) {
    std::string out;
    DisplayModel display = cleared(6, rows, out);
    display.write("Q? ", out);
    display.showOnLine(display.lineLength(), cells("abc"), 3, out);
    if (rows == 2) {
      EXPECT_EQ(trimmed(display, 1), "Q? abc");
      EXPECT_EQ(display.column(), 7);
      EXPECT_EQ(out.substr(out.size() - 7), "\x1b[1;6Hc");
    } else {
      EXPECT_EQ(display.row(), 2);
      EXPECT_EQ(display.column(), 1);
    }
  }
}

// A reply that grows below the text area scrolls it up; once it shrinks again, the rows that
// left at the top are shown again.
TEST(DisplayModel, AShrinkingReplyBringsBackWhatItScrolledAway) {
  std::string out;
  DisplayModel display = cleared(10, 4, out);
  display.write("top\nQ? ", out);
  const std::size_t start = display.lineLength();
  display.showOnLine(start, cells(std::string(35, 'r')), 35, out);
  EXPECT_EQ(rowsOf(display), (std::vector<std::string>{"rrrrrrrrrr", "rrrrrrrrrr", "rrrrrrrr"}));
  EXPECT_EQ(display.row(), 3);
  display.showOnLine(start, cells("Z"), 1, out);
  EXPECT_EQ(rowsOf(display), (std::vector<std::string>{"top", "Q? Z", ""}));
  EXPECT_EQ(display.row(), 2);
  EXPECT_EQ(display.column(), 5);
}

// A line that is taller than the text area, with the cursor on its first row, is shown from
// there on.
TEST(DisplayModel, HomeInAReplyTallerThanTheTextArea) {
  std::string out;
  DisplayModel display = cleared(10, 4, out);
  display.write("Q? ", out);
  const std::size_t start = display.lineLength();
  const std::string reply = "0123456789abcdefghijABCDEFGHIJ";
  display.showOnLine(start, cells(reply), reply.size(), out);
  EXPECT_EQ(rowsOf(display), (std::vector<std::string>{"789abcdefg", "hijABCDEFG", "HIJ"}));
  display.showOnLine(start, cells(reply), 0, out);
  EXPECT_EQ(rowsOf(display), (std::vector<std::string>{"Q? 0123456", "789abcdefg", "hijABCDEFG"}));
  EXPECT_EQ(display.row(), 1);
  EXPECT_EQ(display.column(), 4);
}

// The reply in the display's characters, whatever its keys came from, and the cursor shown on
// the character that holds the edit position.
TEST(DisplayModel, AReplyInTheDisplaysCharactersWithTheCursorOnItsCharacter) {
  const struct {
    const char* what;
    std::string reply;
    std::size_t position;
    std::vector<std::string> glyphs;
    int column;
  } cases[] = {
      {"empty", "", 0, {}, 4},
      {"at the end", "ab", 2, {"a", "b"}, 6},
      {"inside", "ab", 1, {"a", "b"}, 5},
      {"a character of two bytes", "\xc3\xa9x", 2, {"\xc3\xa9", "x"}, 5},
      {"the edit position inside a character", "\xc3\xa9x", 1, {"\xc3\xa9", "x"}, 4},
      {"a byte that forms no character", "\xc3x", 1, {"\xe2\x94\x9c", "x"}, 5},
      {"a combining mark with its letter", "e\xcc\x81!", 1, {"e\xcc\x81", "!"}, 4},
      {"a wide character", "a\xe4\xb8\xad", 4, {"a", "\xe4\xb8\xad", ""}, 7},
  };
  for (const auto& c : cases) {
    std::string out;
    DisplayModel display = cleared(20, 3, out);
    display.write("Q? ", out);
    display.beginReply("Q? ");
    out.clear();
    display.showReply({c.reply, c.position}, out);
    std::vector<std::string> glyphs;
    for (const Cell& cell : display.rowCells(1)) glyphs.push_back(cell.glyph);
    glyphs.erase(glyphs.begin(), glyphs.begin() + 3);
    glyphs.resize(c.glyphs.size());
    EXPECT_EQ(glyphs, c.glyphs) << c.what;
    EXPECT_EQ(display.column(), c.column) << c.what;
    // Hidden while it moves, shown once it stands on the edit position.
    EXPECT_EQ(out.substr(0, 6), "\x1b[?25l") << c.what;
    EXPECT_EQ(out.substr(out.size() - 6), "\x1b[?25h") << c.what;
  }
}

// After the edit, the whole reply with the cursor hidden behind it; output goes on there.
TEST(DisplayModel, TheWholeReplyLeavesTheCursorBehindIt) {
  std::string out;
  DisplayModel display = cleared(10, 4, out);
  display.write("Q? ", out);
  display.beginReply("Q? ");
  display.showReply({"abcdefgh", 2}, out);
  EXPECT_EQ(display.row(), 1);
  EXPECT_EQ(display.column(), 6);
  out.clear();
  display.showWholeReply("abcdefgh", out);
  EXPECT_EQ(out, "\x1b[?25l\x1b[2;2H");
  EXPECT_EQ(display.row(), 2);
  EXPECT_EQ(display.column(), 2);
  display.write("!", out);
  EXPECT_EQ(trimmed(display, 2), "h!");
}

// A new size, or a continue: every row shown afresh, and the cursor back on the edit position
// of the reply; when memory runs out on the way, the model stays as it was.
TEST(DisplayModel, ShownAfreshWithTheReplyBeingEdited) {
  std::string out;
  DisplayModel display = cleared(10, 4, out);
  display.write("Q? ", out);
  display.beginReply("Q? ");
  display.showReply({"abcdefgh", 2}, out);
  // A stop shows the whole reply first.
  display.showWholeReply("abcdefgh", out);
  out.clear();
  display.showAfresh(DisplaySize{20, 3}, true, EditedReply{"abcdefgh", 2}, out);
  EXPECT_EQ(rowsOf(display), (std::vector<std::string>{"Q? abcdefgh", ""}));
  EXPECT_EQ(display.column(), 6);
  EXPECT_EQ(out.substr(0, 6), "\x1b[?25l");
  EXPECT_NE(out.find("\x1b[2J"), std::string::npos);
  EXPECT_EQ(out.substr(out.size() - 6), "\x1b[?25h");
  // A size that cannot be asked: the same size, shown afresh.
  out.clear();
  display.showAfresh(std::nullopt, false, std::nullopt, out);
  EXPECT_EQ(display.width(), 20);
  EXPECT_EQ(display.rows(), 3);
  EXPECT_NE(out.find("\x1b[2J"), std::string::npos);
  EXPECT_EQ(out.find("\x1b[?25h"), std::string::npos);
}

}  // namespace
}  // namespace kelpra
