#include "console/console.h"

#include <gtest/gtest.h>

#include <string>

#include "core/failure_table.h"
#include "tests/support/failure_matchers.h"
#include "tests/support/key_bytes.h"
#include "tests/support/scripted_console_io.h"

namespace kelpra {
namespace {

using test::ScriptedConsoleIo;
using namespace test::keys::terminal;
using test::keys::typed;
namespace redirected = test::keys::redirected;

std::string trimmedRow(const Console& console, int row) {
  std::string text = textOf(console.screen()->rowCells(row));
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// A row of the display as its glyphs show it, without trailing blanks.
std::string glyphRow(const Console& console, int row) {
  std::string glyphs;
  for (const Cell& cell : console.screen()->rowCells(row)) glyphs += cell.glyph;
  while (!glyphs.empty() && glyphs.back() == ' ') glyphs.pop_back();
  return glyphs;
}

// Both channels redirected, without a display.
struct Redirected {
  explicit Redirected(std::string input = "") : io(false, false, false, std::move(input)) {}
  ScriptedConsoleIo io;
  Console console{io};
};

// Both channels the console.
struct AtTerminal {
  explicit AtTerminal(std::string input = "", DisplaySize size = {80, 24})
      : io(true, true, true, std::move(input), size) {
    console.clearScreen();
  }
  ScriptedConsoleIo io;
  Console console{io};
};

TEST(ConsoleRedirected, TranscriptOfQuestionsAndRedoFromStart) {
  Redirected r("  a b  \r\nA,B\r\n\"x, y\"\r\n");
  r.console.clearScreen();
  EXPECT_EQ(r.console.askLine("First"), "a b");
  EXPECT_EQ(r.console.askLine("Second"), "x, y");
  EXPECT_EQ(r.io.output,
            "First?   a b  \r\n"
            "Second? A,B\r\n\r\nRedo from start\r\n"
            "Second? \"x, y\"\r\n");
}

TEST(ConsoleRedirected, LineEndsAndTheFitRuleCountColumns) {
  Redirected r;
  r.console.printText("abc");
  EXPECT_EQ(r.console.outputColumn(), 4);
  r.console.printText(std::string(77, 'x'));  // fits exactly into the rest of the row
  r.console.printText("y");                   // column 81: a line end first
  r.console.printLine("one\rtwo\nthree");
  r.console.printText(std::string(100, 'z'));  // at column 1 no line end, however long
  EXPECT_EQ(r.io.output, "abc" + std::string(77, 'x') + "\r\ny" + "one\r\ntwo\r\nthree\r\n" +
                             std::string(100, 'z'));
}

TEST(ConsoleRedirected, TheRejectionLineBreaksAfterA43CharacterName) {
  for (const std::size_t length : {43u, 44u}) {
    Redirected r;
    const std::string name(length, 'N');
    r.console.printText("\a\a\a");
    r.console.printText(name);
    r.console.printLine(" IS NOT a .VZ basic format file!!!");
    const std::string between = length == 43 ? "" : "\r\n";
    EXPECT_EQ(r.io.output, "\a\a\a" + name + between + " IS NOT a .VZ basic format file!!!\r\n")
        << length;
  }
}

TEST(ConsoleRedirected, TheInputRunningOutAndTheInterruptByte) {
  Redirected runsOut("ab");
  EXPECT_EQ(test::failureOf([&] { runsOut.console.askLine("Name"); }),
            failures::kInputPastEndOfFile);
  EXPECT_EQ(runsOut.io.output, "Name? ");
  Redirected interrupted(typed("ab", redirected::kBreak));
  EXPECT_THROW(interrupted.console.askLine("Name"), RunBreak);
  EXPECT_EQ(interrupted.io.output, "Name? ");
}

TEST(ConsoleRedirected, TheLimitBeepsIntoTheOutput) {
  Redirected r(std::string(256, 'k') + "\r\n");
  EXPECT_EQ(r.console.askLine("Long"), std::string(255, 'k'));
  EXPECT_EQ(r.io.output, "Long? \a" + std::string(255, 'k') + "\r\n");
}

// The interrupt key that comes as a signal (the keyboard while the input is redirected)
// breaks the run at a prompt and does nothing outside one.
TEST(ConsoleRedirected, TheInterruptSignalCountsOnlyAtAPrompt) {
  Redirected r("ab\rcd");
  r.io.interruptNow();
  EXPECT_EQ(r.console.askLine("Q"), "ab");
  r.io.at(5, {test::ConsoleEvent::Kind::Interrupt});
  EXPECT_THROW(r.console.askLine("R"), RunBreak);
  EXPECT_EQ(r.io.output, "Q? ab\r\nR? ");
}

TEST(ConsoleChannels, WhereThePromptTheEchoAndTheReplyGo) {
  const struct {
    bool inputIsConsole;
    bool outputIsConsole;
    bool promptOnDisplay;
    bool echoOnDisplay;
    bool replyInOutput;
  } cases[] = {
      {true, true, true, true, false},
      {true, false, false, true, true},
      {false, true, true, true, false},
      {false, false, false, false, true},
  };
  for (const auto& c : cases) {
    ScriptedConsoleIo io(c.inputIsConsole, c.outputIsConsole, true,
                         typed("xy", redirected::kBackspace, "z\r\n"));
    Console console(io);
    EXPECT_EQ(console.askLine("Q"), "xz");
    const std::string label =
        std::to_string(c.inputIsConsole) + "/" + std::to_string(c.outputIsConsole);
    EXPECT_EQ(io.display.find("Q? ") != std::string::npos, c.promptOnDisplay) << label;
    const std::string shown = c.promptOnDisplay ? "Q? xz" : c.echoOnDisplay ? "xz" : "";
    EXPECT_EQ(trimmedRow(console, 1), shown) << label;
    if (c.replyInOutput) {
      EXPECT_EQ(io.output, "Q? xz\r\n") << label;
    }
    // A line end on the display after Enter whenever the echo is there.
    EXPECT_EQ(console.screen()->row(), c.echoOnDisplay ? 2 : 1) << label;
  }
}

// The same bytes give the same reply with the output at a UTF-8 display or redirected; the
// echo shows the characters that the bytes make on the display.
TEST(ConsoleChannels, ARedirectedInputEditsBytesAndIsEchoedInCharacters) {
  for (const bool outputIsConsole : {true, false}) {
    ScriptedConsoleIo io(false, outputIsConsole, true,
                         typed("a\xc3\xa9", redirected::kBackspace, "X\r"));
    io.utf8 = true;
    Console console(io);
    EXPECT_EQ(console.askLine("Q"), "a\xc3X") << outputIsConsole;
    if (!outputIsConsole) continue;  // no echo with both channels redirected
    // "é" was shown as itself, never as the glyphs of its two bytes ("├⌐"); the byte left
    // over from it forms no character and shows as its glyph.
    EXPECT_NE(io.display.find("\xc3\xa9"), std::string::npos);
    EXPECT_EQ(io.display.find("\xe2\x8c\x90"), std::string::npos);
    EXPECT_EQ(glyphRow(console, 1), "Q? a\xe2\x94\x9cX");
  }
}

TEST(ConsoleDisplay, ALineOfExactlyTheWidthLeavesNoEmptyRow) {
  AtTerminal t;
  t.console.printLine(std::string(80, 'w'));
  EXPECT_EQ(t.console.screen()->row(), 2);
  EXPECT_EQ(t.console.screen()->column(), 1);
  t.console.printText("ab");
  t.console.printText(std::string(79, 'c'));  // does not fit behind "ab": a new row
  EXPECT_EQ(trimmedRow(t.console, 2), "ab");
  EXPECT_EQ(trimmedRow(t.console, 3), std::string(79, 'c'));
  t.console.printLine("");
  t.console.printText(std::string(85, 'd'));  // at column 1: across rows
  EXPECT_EQ(trimmedRow(t.console, 4), std::string(80, 'd'));
  EXPECT_EQ(trimmedRow(t.console, 5), "ddddd");
}

TEST(ConsoleDisplay, BellsTakeNoColumnSoA44CharacterNameSharesTheRow) {
  AtTerminal t;
  const std::string name(44, 'N');
  t.console.printText("\a\a\a");
  t.console.printText(name);
  t.console.printLine(" IS NOT a .VZ basic format file!!!");
  EXPECT_EQ(trimmedRow(t.console, 1), name + " IS NOT a .VZ basic format file!!!");
  AtTerminal longer;
  longer.console.printText("\a\a\a");
  longer.console.printText(std::string(47, 'N'));
  longer.console.printLine(" IS NOT a .VZ basic format file!!!");
  EXPECT_EQ(trimmedRow(longer.console, 1), std::string(47, 'N'));
  EXPECT_EQ(trimmedRow(longer.console, 2), " IS NOT a .VZ basic format file!!!");
}

TEST(ConsoleDisplay, RedoFromStartLeavesOneEmptyLine) {
  AtTerminal t("a,b\rok\r");
  EXPECT_EQ(t.console.askLine("Q"), "ok");
  EXPECT_EQ(trimmedRow(t.console, 1), "Q? a,b");
  EXPECT_EQ(trimmedRow(t.console, 2), "");
  EXPECT_EQ(trimmedRow(t.console, 3), "Redo from start");
  EXPECT_EQ(trimmedRow(t.console, 4), "Q? ok");
}

TEST(ConsoleDisplay, AReplyAfterAPromptAtTheRightEdgeStartsOnTheNextRow) {
  AtTerminal t("abc\r", {10, 5});
  EXPECT_EQ(t.console.askLine("12345678"), "abc");
  EXPECT_EQ(trimmedRow(t.console, 1), "12345678?");
  EXPECT_EQ(trimmedRow(t.console, 2), "abc");
  EXPECT_EQ(t.console.screen()->row(), 3);
}

TEST(ConsoleDisplay, EditingRedrawsAndBlanksWhatIsLeftOver) {
  AtTerminal t(typed("abcdef", kCtrlA, kRight, kDelete, kDelete, kDelete, kEnter));
  EXPECT_EQ(t.console.askLine("Q"), "aef");
  EXPECT_EQ(trimmedRow(t.console, 1), "Q? aef");
}

TEST(ConsoleDisplay, ALongReplyWrapsAndScrollsTheTextArea) {
  // Four text rows of ten columns: the prompt and the reply of 25 characters take three,
  // and the line end after Enter scrolls the first row away.
  AtTerminal t(std::string(25, 'r') + "\r", {10, 5});
  t.console.printLine("top");
  EXPECT_EQ(t.console.askLine("Q"), std::string(25, 'r'));
  EXPECT_EQ(trimmedRow(t.console, 1), "Q? rrrrrrr");
  EXPECT_EQ(trimmedRow(t.console, 2), "rrrrrrrrrr");
  EXPECT_EQ(trimmedRow(t.console, 3), "rrrrrrrr");
  EXPECT_EQ(trimmedRow(t.console, 4), "");
  EXPECT_EQ(t.console.screen()->row(), 4);
  EXPECT_EQ(trimmedRow(t.console, 5), "");
}

TEST(ConsoleDisplay, BreakLeavesTheCursorBehindTheReply) {
  AtTerminal t(typed("AB", kHome, kCtrlC));
  EXPECT_THROW(t.console.askLine("Q"), RunBreak);
  EXPECT_EQ(t.console.screen()->column(), 6);
  t.console.printAsIs("*Break*");
  EXPECT_EQ(trimmedRow(t.console, 1), "Q? AB*Break*");
}

TEST(ConsoleDisplay, ClearScreenReachesOnlyTheDisplay) {
  ScriptedConsoleIo io(false, false, true, "");
  Console console(io);
  console.printText("kept");
  console.clearScreen();
  EXPECT_EQ(io.output, "kept");
  EXPECT_NE(io.display.find("\x1b[2J"), std::string::npos);
  EXPECT_EQ(console.outputColumn(), 5);
}

}  // namespace
}  // namespace kelpra
