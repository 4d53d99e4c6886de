// The line editor of the console on a pseudo-terminal, through its driver, the screen read
// back through a terminal emulator: what the screen shows is the reply that the run uses.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/key_bytes.h"
#include "tests/support/pty_screen.h"
#include "tests/support/screen_layout.h"
#include "tests/support/scripted_console_io.h"
#include "tests/support/test_files.h"

namespace kelpra {
namespace {

using test::describe;
using test::PtyOptions;
using test::PtyScreen;
using test::readFile;
using test::sameSettings;
using test::TempDir;
using test::writeFile;
using namespace test::keys::terminal;
using test::keys::typed;

const std::string kDriver = KELPRA_CONSOLE_DRIVER;
const std::string kPrompt = "Reply? ";

// True when the screen shows the prompt and the reply from the prompt's row on (a row below
// 1 has scrolled away), nothing below them but blank rows, and the cursor, shown, on the cell
// of the edit position.
bool showsReply(const PtyScreen& screen, const std::string& reply, std::size_t position,
                int promptRow) {
  const int textRows = screen.rows() > 1 ? screen.rows() - 1 : 1;
  const test::LaidOutLine laid =
      test::layOutLine(kPrompt, reply, position, screen.columns(), textRows);
  for (int row = std::max(promptRow, 1); row <= textRows; ++row) {
    const auto index = static_cast<std::size_t>(row - promptRow);
    if (screen.row(row) != (index < laid.rows.size() ? laid.rows[index] : "")) return false;
  }
  if (screen.rows() > 1 && !screen.row(screen.rows()).empty()) return false;
  return screen.cursorVisible() &&
         screen.cursor() == std::make_pair(promptRow + laid.cursorRow, laid.cursorColumn);
}

// True when every scroll region set in the bytes holds two rows or more, as terminals other
// than the emulator of the tests require.
bool validScrollRegions(const std::string& written) {
  for (std::size_t at = written.find("\x1b["); at != std::string::npos;
       at = written.find("\x1b[", at + 1)) {
    int top = 0;
    int bottom = 0;
    char final = 0;
    if (std::sscanf(written.c_str() + at, "\x1b[%d;%d%c", &top, &bottom, &final) == 3 &&
        final == 'r' && top >= bottom) {
      return false;
    }
  }
  return true;
}

// Waits until the driver shows its first prompt with the cursor on.
bool waitForPrompt(PtyScreen& screen) {
  return screen.waitUntil([&] { return screen.written().find("\x1b[?25h") != std::string::npos; });
}

// The values that the driver's run used so far, one a line.
std::vector<std::string> values(const TempDir& dir) {
  std::vector<std::string> lines;
  std::istringstream text(test::fileExists(dir / "values") ? readFile(dir / "values") : "");
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  return lines;
}

std::string letters(std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += static_cast<char>('a' + i % 26);
  return text;
}

struct ScreenCase {
  const char* what;
  PtyOptions options;
  std::function<void(PtyScreen&)> steps;
  // The reply, the edit position (npos for its end) and the prompt's row when the steps
  // are done.
  std::string reply;
  std::size_t position;
  int promptRow;
};

constexpr auto kAtEnd = std::string::npos;

// Each case, with the screen checked against the reply that the run then uses and the
// terminal's settings after the end.
TEST(EditorScreen, TheScreenShowsTheReplyThatTheRunUses) {
  const std::string wide = "\xe4\xb8\xad\xe6\x96\x87";
  const ScreenCase cases[] = {
      {"shrinking the width while typing",
       {24, 80},
       [](PtyScreen& s) {
         s.type("GAME.VZabc");
         ASSERT_TRUE(s.waitForText("? GAME.VZabc"));
         s.resize(24, 40);
         s.type("defghijklmnopqrstuvwxyz0123456789");
       },
       "GAME.VZabcdefghijklmnopqrstuvwxyz0123456789",
       kAtEnd,
       1},
      {"growing the width",
       {24, 40},
       [](PtyScreen& s) {
         s.type(letters(50));
         ASSERT_TRUE(s.waitUntil([&] { return s.row(2) == letters(50).substr(33); }));
         s.resize(24, 132);
       },
       letters(50),
       kAtEnd,
       1},
      {"shrinking the height below the prompt's row",
       {24, 80},
       [](PtyScreen& s) {
         for (int i = 0; i < 9; ++i) s.type("a\r");
         s.type("xyz");
         ASSERT_TRUE(s.waitUntil([&] { return s.row(19) == "Reply? xyz"; }));
         s.resize(6, 80);
       },
       "xyz",
       kAtEnd,
       5},
      {"a reply up to the right edge",
       {24, 80},
       [](PtyScreen& s) { s.type(letters(73)); },
       letters(73),
       kAtEnd,
       1},
      {"the character in the last column",
       {24, 80},
       [](PtyScreen& s) { s.type(typed(letters(73), kLeft)); },
       letters(73),
       72,
       1},
      {"typing behind a full row",
       {24, 80},
       [](PtyScreen& s) { s.type(typed(letters(73), kLeft, kRight, "Z")); },
       letters(73) + "Z",
       kAtEnd,
       1},
      {"a prompt that ends at the right edge", {24, 7}, [](PtyScreen&) {}, "", kAtEnd, 1},
      {"typing after a prompt at the edge",
       {24, 7},
       [](PtyScreen& s) { s.type("ab"); },
       "ab",
       kAtEnd,
       1},
      {"a reply taller than the text area, then Home",
       {5, 20},
       [](PtyScreen& s) {
         s.type(letters(95));
         ASSERT_TRUE(s.waitUntil([&] { return s.row(4) == letters(95).substr(93); }));
         s.type(kHome);
       },
       letters(95),
       0,
       1},
      {"two rows, after a first reply",
       {2, 20},
       [](PtyScreen& s) { s.type(typed("x\r", letters(30))); },
       letters(30),
       kAtEnd,
       0},
      {"one cell, after a first reply",
       {1, 1},
       [](PtyScreen& s) { s.type(typed("x\r", "ab", kLeft)); },
       "ab",
       1,
       -7},
      {"Esc and the next key at once",
       {24, 80},
       [](PtyScreen& s) { s.type("hello\x1bworld"); },
       "world",
       kAtEnd,
       1},
      {"Esc and a name that starts with O at once",
       {24, 80},
       [](PtyScreen& s) { s.type("hello\x1bOUT.BAS"); },
       "OUT.BAS",
       kAtEnd,
       1},
      {"an arrow key whose bytes a slow link delivers apart",
       {24, 80},
       [](PtyScreen& s) {
         s.type("abc");
         for (const char byte : std::string(kLeft)) {
           ::usleep(20'000);
           s.type(std::string(1, byte));
         }
         s.type("X");
       },
       "abX",
       kAtEnd,
       1},
      {"stopped, the terminal reset by a shell, continued",
       {24, 80},
       [](PtyScreen& s) {
         s.type("abc");
         ASSERT_TRUE(s.waitForText("? abc"));
         ASSERT_TRUE(s.stop());
         s.setSettings(s.settingsBefore());
         s.print("\n[1]+  Stopped    driver\n$ fg\n");
         ASSERT_TRUE(s.resume());
         s.type("d");
       },
       "abcd",
       kAtEnd,
       1},
      {"UTF-8: a character deleted whole",
       {24, 80},
       [](PtyScreen& s) { s.type(typed("caf\xc3\xa9x", kBackspace)); },
       "caf\xc3\xa9",
       kAtEnd,
       1},
      {"UTF-8: wide characters",
       {24, 80},
       [&](PtyScreen& s) { s.type(typed(wide, kLeft)); },
       wide,
       3,
       1},
  };
  for (const ScreenCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    PtyScreen screen(kDriver, dir.path(), c.options);
    ASSERT_TRUE(waitForPrompt(screen));
    c.steps(screen);
    const std::size_t position = c.position == kAtEnd ? c.reply.size() : c.position;
    EXPECT_TRUE(screen.waitUntil([&] {
      return showsReply(screen, c.reply, position, c.promptRow);
    })) << describe(screen);
    const std::size_t used = values(dir).size();
    screen.type("\r");
    if (!screen.waitUntil([&] { return values(dir).size() == used + 1; })) {
      ADD_FAILURE() << "Enter did not end the reply";
      continue;
    }
    EXPECT_EQ(values(dir).back(), c.reply);
    screen.type("quit\r");
    EXPECT_EQ(screen.waitForExit(), 0);
    EXPECT_TRUE(sameSettings(screen.settings(), screen.settingsBefore()));
    EXPECT_TRUE(validScrollRegions(screen.written()));
  }
}

class EditorTest : public ::testing::Test {
 protected:
  void start(int rows = 24, int columns = 80) {
    screen_ = std::make_unique<PtyScreen>(kDriver, dir_.path(), PtyOptions{rows, columns});
    ASSERT_TRUE(screen_->waitForText("Reply? "));
  }
  // Types the keys and waits until the row reads as expected.
  bool typeUntil(const std::string& keys, int row, const std::string& text) {
    screen_->type(keys);
    return screen_->waitUntil([&] { return screen_->row(row) == text; }, 3000);
  }
  TempDir dir_;
  std::unique_ptr<PtyScreen> screen_;
};

TEST_F(EditorTest, EachEditingKey) {
  start();
  const struct {
    const char* what;
    std::string keys;
    std::string row;
    int column;
  } steps[] = {
      {"typing", "abc", "Reply? abc", 11},
      {"left twice, overwrite", typed(kLeft, kLeft, "X"), "Reply? aXc", 10},
      {"home, insert", typed(kHome, kInsert, "Y"), "Reply? YaXc", 9},
      {"end", typed(kEnd), "Reply? YaXc", 12},
      {"backspace", typed(kBackspace), "Reply? YaX", 11},
      {"home, delete", typed(kHome, kDelete), "Reply? aX", 8},
      {"end by ctrl-e, right enters a blank", typed(kCtrlE, kRight, "z"), "Reply? aX z", 12},
      {"ctrl-a, ctrl-d", typed(kCtrlA, kCtrlD), "Reply? X z", 8},
      {"tab", typed(kCtrlE, kTab), "Reply? X z", 16},
      {"ctrl-u clears", typed(kCtrlU), "Reply?", 8},
      {"home and end in the tilde forms", typed("pq", kHomeTilde, "r", kEndTilde, "s"),
       "Reply? rqs", 11},
  };
  for (const auto& step : steps) {
    ASSERT_TRUE(typeUntil(step.keys, 1, step.row)) << step.what << ": " << screen_->row(1);
    screen_->settle(60);
    EXPECT_EQ(screen_->cursor(), std::make_pair(1, step.column)) << step.what;
  }
  // A lone Esc, told from a sequence by the short wait, clears the reply.
  screen_->type(kEsc);
  ASSERT_TRUE(screen_->waitUntil([&] { return screen_->row(1) == "Reply?"; }));
  ASSERT_TRUE(typeUntil("d\r", 2, "[d]"));
  EXPECT_EQ(screen_->row(1), "Reply? d");
  screen_->type("quit\r");
  EXPECT_EQ(screen_->waitForExit(), 0);
}

TEST_F(EditorTest, TheLimitOf255BeepsAndRepliesWrapAtTheWidth) {
  start();
  screen_->type(std::string(256, 'x'));
  ASSERT_TRUE(screen_->waitUntil([&] { return screen_->bells() == 1; }));
  // 7 columns of prompt and 255 characters: three full rows and 22 cells of the fourth.
  EXPECT_EQ(screen_->row(1), "Reply? " + std::string(73, 'x'));
  EXPECT_EQ(screen_->row(2), std::string(80, 'x'));
  EXPECT_EQ(screen_->row(3), std::string(80, 'x'));
  EXPECT_EQ(screen_->row(4), std::string(22, 'x'));
  EXPECT_EQ(screen_->cursor(), std::make_pair(4, 23));
  screen_->type("\r");
  ASSERT_TRUE(screen_->waitForText("[xxx"));
  EXPECT_EQ(screen_->row(5), "[" + std::string(79, 'x'));
}

TEST_F(EditorTest, HighBytesAreShownAsGlyphs) {
  start();
  // Bytes that form no character of UTF-8 (DB 9B would be one, a mark that joins the one
  // before it).
  screen_->type("\x80\xdb!\x9b\xe1\r");
  ASSERT_TRUE(screen_->waitForText("[Ç█!¢ß]"));
  EXPECT_EQ(screen_->row(1), "Reply? Ç█!¢ß");
}

TEST_F(EditorTest, ScrollingLeavesTheLastRowUntouched) {
  start(6, 20);
  for (int i = 0; i < 8; ++i) screen_->type("line" + std::to_string(i) + "\r");
  ASSERT_TRUE(screen_->waitForText("[line7]"));
  screen_->settle(100);
  EXPECT_EQ(screen_->row(4), "[line7]");
  EXPECT_EQ(screen_->row(5), "Reply?");
  EXPECT_EQ(screen_->row(6), "");
  EXPECT_EQ(screen_->row(1), "Reply? line6");
}

TEST_F(EditorTest, RedoFromStartOnTheScreen) {
  start();
  screen_->type("a,b\r");
  ASSERT_TRUE(screen_->waitForText("Redo from start"));
  EXPECT_EQ(screen_->row(1), "Reply? a,b");
  EXPECT_EQ(screen_->row(2), "");
  EXPECT_EQ(screen_->row(3), "Redo from start");
  ASSERT_TRUE(screen_->waitUntil([&] { return screen_->row(4) == "Reply?"; }));
}

// From a redirected input 127 is a character: drawn as its glyph, never sent raw.
TEST(EditorScreen, Byte127IsDrawnAsItsGlyph) {
  TempDir dir;
  writeFile(dir / "keys",
            "a\x7f"
            "b\rquit\r");
  PtyScreen screen(kDriver, dir.path(), PtyOptions{24, 80, {dir / "keys", ""}});
  EXPECT_EQ(screen.waitForExit(), 0);
  EXPECT_EQ(screen.row(1), "Reply? a\u2302b");
  EXPECT_EQ(values(dir).front(),
            "a\x7f"
            "b");
  EXPECT_EQ(screen.written().find('\x7f'), std::string::npos);
}

// A terminal that cannot move its cursor gets plain lines: no escape sequence at all, the
// echo as typed, Backspace as backspace, blank, backspace, and the keys of the byte table.
TEST(EditorScreen, PlainLinesWhereTheTerminalCannotMoveItsCursor) {
  for (const std::string term : {"dumb", ""}) {
    SCOPED_TRACE("TERM=" + term);
    TempDir dir;
    PtyOptions options{24, 80};
    options.term = term;
    PtyScreen screen(kDriver, dir.path(), options);
    ASSERT_TRUE(screen.waitForText("Reply? "));
    screen.type(typed("abcd", kBackspace, kCtrlA, kLeft, "xy\r"));
    ASSERT_TRUE(screen.waitUntil([&] { return values(dir).size() == 1; }));
    // Left's bytes are Esc (which clears the reply), "[" and "D"; Ctrl-A does nothing.
    EXPECT_EQ(values(dir).front(), "[Dxy");
    screen.type("quit\r");
    EXPECT_EQ(screen.waitForExit(), 0);
    EXPECT_EQ(screen.written().find('\x1b'), std::string::npos);
    EXPECT_EQ(screen.written().substr(0, 20), "Reply? abcd\b \b\b\b\b   ");
    EXPECT_EQ(screen.row(1), "Reply? [Dxy");
    EXPECT_EQ(screen.row(2), "[[Dxy]");
    EXPECT_TRUE(sameSettings(screen.settings(), screen.settingsBefore()));
  }
}

}  // namespace
}  // namespace kelpra
