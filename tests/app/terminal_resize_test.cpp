// The program on a pseudo-terminal whose size changes under it: every line stays whole, the
// question and the reply stay in view at every size, and a huge window is just a size.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/dialogue_texts.h"
#include "tests/support/key_bytes.h"
#include "tests/support/program_image.h"
#include "tests/support/program_run.h"
#include "tests/support/pty_screen.h"
#include "tests/support/screen_layout.h"
#include "tests/support/test_files.h"

namespace kelpra {
namespace {

using test::answerKeyWait;
using test::describe;
using test::kFirstPrompt;
using test::kGreeting;
using test::kKeyWait;
using test::kSecondPrompt;
using test::lineShownFault;
using test::PtyOptions;
using test::PtyScreen;
using test::readFile;
using test::sameSettings;
using test::smallImage;
using test::TempDir;
using test::writeFile;
using namespace test::keys::terminal;

// The text area's rows from the first on, without trailing blanks.
std::vector<std::string> rowsFrom(const PtyScreen& screen, int count) {
  std::vector<std::string> rows;
  for (int row = 1; row <= count; ++row) rows.push_back(screen.row(row));
  return rows;
}

// Waits until the screen shows the rows from the first on.
bool showsRows(PtyScreen& screen, const std::vector<std::string>& rows) {
  return screen.waitUntil([&] { return rowsFrom(screen, static_cast<int>(rows.size())) == rows; },
                          5000);
}

// At the second prompt with a reply typed, a narrower window shows every line wrapped at its
// width, and the former width shows them whole again, the reply with its cursor included.
TEST(TerminalResize, TheDialogueStaysWholeThroughANarrowWindow) {
  TempDir dir;
  writeFile(dir / "IN.VZ", smallImage());
  PtyScreen screen(test::kelpraBinary(), dir.path(), PtyOptions{25, 80});
  ASSERT_TRUE(screen.waitForText(kFirstPrompt));
  screen.type("IN.VZ\rOUT");
  const std::vector<std::string> whole = {
      kGreeting, "", "", kFirstPrompt + "IN.VZ", "", "", kSecondPrompt + "OUT", ""};
  ASSERT_TRUE(showsRows(screen, whole)) << describe(screen);
  screen.resize(25, 20);
  EXPECT_TRUE(showsRows(screen, {"This program will co", "nvert a .VZ file to", "basic .BAS format",
                                 "", "", "Name of .VZ file to", "convert? IN.VZ", "", "",
                                 "Name of .BAS output", "file? OUT"}))
      << describe(screen);
  EXPECT_EQ(screen.cursor(), std::make_pair(11, 10));
  screen.resize(25, 80);
  EXPECT_TRUE(showsRows(screen, whole)) << describe(screen);
  EXPECT_EQ(screen.cursor(), std::make_pair(7, 30));
  screen.type(".BAS\r");
  EXPECT_EQ(screen.waitForExit(), 0);
  EXPECT_EQ(readFile(dir / "OUT.BAS").size(), 85u + 18u);
}

// A run begun in a small window scrolls its first lines out of view; a larger window shows
// the whole dialogue again.
TEST(TerminalResize, ADialogueBegunInASmallWindowIsWholeInALargerOne) {
  TempDir dir;
  writeFile(dir / "IN.VZ", smallImage());
  PtyScreen screen(test::kelpraBinary(), dir.path(), PtyOptions{9, 20});
  ASSERT_TRUE(screen.waitForText("convert? "));
  screen.type("IN.VZ\rOUT");
  ASSERT_TRUE(screen.waitUntil([&] { return screen.row(8) == "file? OUT"; })) << describe(screen);
  EXPECT_NE(screen.row(1), "This program will co") << describe(screen);
  screen.resize(25, 80);
  EXPECT_TRUE(
      showsRows(screen, {kGreeting, "", "", kFirstPrompt + "IN.VZ", "", "", kSecondPrompt + "OUT"}))
      << describe(screen);
  EXPECT_EQ(screen.cursor(), std::make_pair(7, 30));
  screen.type("\r");
  EXPECT_EQ(screen.waitForExit(), 0);
}

// In the key wait after a failure a window too small for the dialogue shows its end, and the
// former size shows all of it again: the name in use and the report whole.
TEST(TerminalResize, TheKeyWaitThroughASmallWindow) {
  TempDir dir;
  writeFile(dir / "GAME.VZ", smallImage());
  PtyScreen screen(test::kelpraBinary(), dir.path(), PtyOptions{25, 80});
  ASSERT_TRUE(screen.waitForText(kFirstPrompt));
  screen.type("GAME.VZ\rmissing/GAME.BAS\r");
  ASSERT_TRUE(screen.waitForText(kKeyWait));
  const std::vector<std::string> whole = rowsFrom(screen, 24);
  ASSERT_EQ(whole[6], kSecondPrompt + "missing/GAME.BAS");
  ASSERT_EQ(whole[8].substr(0, 45), "Path not found in module KELPRA   at address ");
  screen.resize(8, 30);
  // Seven text rows: the end of the report, an empty line and the key wait, wrapped.
  EXPECT_TRUE(screen.waitUntil([&] {
    return screen.row(6) == "Hit any key to return to syste" && screen.row(7) == "m";
  })) << describe(screen);
  EXPECT_EQ(screen.row(5), "");
  EXPECT_EQ(screen.cursor(), std::make_pair(7, 2));
  screen.resize(25, 80);
  EXPECT_TRUE(showsRows(screen, whole)) << describe(screen);
  EXPECT_EQ(answerKeyWait(screen), 2) << describe(screen);
  EXPECT_TRUE(sameSettings(screen.settings(), screen.settingsBefore()));
}

struct InViewCase {
  const char* name;
  int rows;
  int columns;
  bool secondPrompt;
  // Batches of keys, each typed once the screen shows the one before; Esc clears the reply.
  std::vector<std::string> keys;
};

const std::string kTall(150, 'a');
const std::string kEscape(kEsc);

// The cursor's row always holds the cursor and what stands before it, and the rows above it
// show as much of the question and the reply as fits: after a reply taller than the window
// has been cleared, when the reply starts in the last column (the first prompt takes 29
// columns, the second 26), in windows of two rows.
const InViewCase kInViewCases[] = {
    {"TallReplyCleared", 5, 30, false, {kTall, kEscape, "Z", "Y"}},
    {"TwoRowsOneCharacter", 2, 30, false, {"c"}},
    {"TwoRowsAFullRow", 2, 80, false, {std::string(51, 'x')}},
    {"TwoRowsARowAndOneMore", 2, 80, false, {std::string(52, 'x')}},
    {"TwoRowsTallReplyCleared", 2, 30, false, {kTall, kEscape, "Z"}},
    {"FirstPromptWidth2", 24, 2, false, {"x", "y"}},
    {"FirstPromptWidth3", 24, 3, false, {"x", "y"}},
    {"FirstPromptWidth5", 24, 5, false, {"x", "y"}},
    {"FirstPromptWidth6", 24, 6, false, {"x", "y"}},
    {"FirstPromptWidth10", 24, 10, false, {"x", "y"}},
    {"FirstPromptWidth15", 24, 15, false, {"x", "y"}},
    {"FirstPromptWidth30", 24, 30, false, {"x", "y"}},
    {"SecondPromptWidth3", 24, 3, true, {"x", "yz"}},
    {"SecondPromptWidth9", 24, 9, true, {"x", "yz"}},
    {"SecondPromptWidth27", 24, 27, true, {"x", "yz"}},
    {"SecondPromptTallReplyCleared", 6, 27, true, {kTall, kEscape, "Q"}},
};

// A case in a failure message: its name and window, not its bytes.
void PrintTo(const InViewCase& c, std::ostream* out) {
  *out << c.name << " (" << c.rows << " by " << c.columns << ")";
}

class ReplyInView : public ::testing::TestWithParam<InViewCase> {};

TEST_P(ReplyInView, TheQuestionAndTheReplyStayInView) {
  const InViewCase& c = GetParam();
  TempDir dir;
  PtyScreen screen(test::kelpraBinary(), dir.path(), PtyOptions{c.rows, c.columns});
  std::string question = kFirstPrompt;
  std::string reply;
  const auto shown = [&] { return lineShownFault(screen, question, reply, reply.size()) == ""; };
  ASSERT_TRUE(screen.waitUntil(shown)) << describe(screen);
  if (c.secondPrompt) {
    screen.type("GAME.VZ\r");
    question = kSecondPrompt;
    ASSERT_TRUE(screen.waitUntil(shown)) << describe(screen);
  }
  for (const std::string& keys : c.keys) {
    reply = keys == kEscape ? "" : reply + keys;
    screen.type(keys);
    EXPECT_TRUE(screen.waitUntil(shown, 5000))
        << lineShownFault(screen, question, reply, reply.size()) << "\n"
        << describe(screen);
  }
  screen.type(kCtrlC);
  // The key wait hides the cursor.
  ASSERT_TRUE(screen.waitUntil([&] { return !screen.cursorVisible(); }));
  screen.settle(250);
  EXPECT_EQ(answerKeyWait(screen), 130) << describe(screen);
  EXPECT_TRUE(sameSettings(screen.settings(), screen.settingsBefore()));
}

INSTANTIATE_TEST_SUITE_P(TerminalResize, ReplyInView, ::testing::ValuesIn(kInViewCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A window of 3000 by 3000 cells is a size like any other, within a limit of address space
// that a copy of every cell as text would break many times over.
// The cursor inside a reply taller than the window: a new size shows as much of the question
// and the reply before the cursor as fits, the cursor's row the last of the text area, and
// the rest of the reply below it out of view; one row more shows the question's first row
// too, whatever was shown before.
TEST(TerminalResize, AFreshViewShowsWhatStandsBeforeTheCursor) {
  TempDir dir;
  writeFile(dir / "IN.VZ", smallImage());
  PtyScreen screen(test::kelpraBinary(), dir.path(), PtyOptions{25, 80});
  ASSERT_TRUE(screen.waitForText(kFirstPrompt));
  std::string reply;
  for (int i = 0; i < 200; ++i) reply += static_cast<char>('a' + i / 10 % 26);
  std::string keys = "IN.VZ\r" + reply + std::string(kHome);
  for (int i = 0; i < 70; ++i) keys += kRight;
  screen.type(keys);
  // The whole reply typed, and the cursor on character 70 (from 0): row 8 of the screen,
  // behind the question's 26.
  ASSERT_TRUE(screen.waitUntil([&] {
    return screen.row(9) == reply.substr(134) && screen.cursor() == std::make_pair(8, 17);
  })) << describe(screen);
  // At 20 columns the line's rows are "Name of .BAS output ", "file? " and 14 characters,
  // then 20 characters a row: the cursor's character stands in the line's fifth row.
  const auto lineRow = [&](int row) {
    if (row == 0) return std::string("Name of .BAS output");
    if (row == 1) return "file? " + reply.substr(0, 14);
    return reply.substr(static_cast<std::size_t>(14 + 20 * (row - 2)), 20);
  };
  screen.resize(5, 20);
  EXPECT_TRUE(showsRows(screen, {lineRow(1), lineRow(2), lineRow(3), lineRow(4), ""}))
      << describe(screen);
  EXPECT_EQ(screen.cursor(), std::make_pair(4, 17)) << describe(screen);
  screen.resize(6, 20);
  EXPECT_TRUE(showsRows(screen, {lineRow(0), lineRow(1), lineRow(2), lineRow(3), lineRow(4), ""}))
      << describe(screen);
  EXPECT_EQ(screen.cursor(), std::make_pair(5, 17)) << describe(screen);
  screen.type(kCtrlC);
  EXPECT_EQ(answerKeyWait(screen), 130) << describe(screen);
}

TEST(TerminalResize, AHugeWindowIsASize) {
  TempDir dir;
  writeFile(dir / "GAME.VZ", smallImage());
  PtyOptions options{25, 80};
#if !KELPRA_SANITIZED
  // The sanitizers reserve more address space than that for their own bookkeeping.
  options.addressSpaceKiB = 600000;
#endif
  PtyScreen screen(test::kelpraBinary(), dir.path(), options);
  ASSERT_TRUE(screen.waitForText(kFirstPrompt));
  screen.type("GAME.VZ");
  ASSERT_TRUE(screen.waitUntil([&] { return screen.row(4) == kFirstPrompt + "GAME.VZ"; }));
  screen.resize(3000, 3000);
  EXPECT_TRUE(screen.waitUntil([&] {
    return screen.row(4) == kFirstPrompt + "GAME.VZ" && screen.cursor() == std::make_pair(4, 37);
  })) << screen.row(1)
      << "\n"
      << screen.row(4);
  EXPECT_EQ(screen.row(1), kGreeting);
  screen.type("\rGAME.BAS");
  EXPECT_TRUE(screen.waitUntil([&] { return screen.row(7) == kSecondPrompt + "GAME.BAS"; }));
  screen.resize(25, 80);
  EXPECT_TRUE(screen.waitUntil([&] { return screen.row(7) == kSecondPrompt + "GAME.BAS"; }));
  screen.type("\r");
  EXPECT_EQ(screen.waitForExit(), 0) << screen.row(7);
  EXPECT_EQ(readFile(dir / "GAME.BAS").size(), 85u + 18u);
  EXPECT_TRUE(sameSettings(screen.settings(), screen.settingsBefore()));
}

}  // namespace
}  // namespace kelpra
