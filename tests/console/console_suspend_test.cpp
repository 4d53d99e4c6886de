// What the console does with Ctrl-Z and with a stop asked for from outside: it suspends the
// run with the whole reply above the cursor, then shows everything again and goes on.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "console/console.h"
#include "tests/support/key_bytes.h"
#include "tests/support/scripted_console_io.h"

namespace kelpra {
namespace {

using test::ConsoleEvent;
using test::ScriptedConsoleIo;
using namespace test::keys::terminal;
using test::keys::typed;

std::string trimmedRow(const Console& console, int row) {
  std::string text = textOf(console.screen()->rowCells(row));
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The console at a terminal, with the cursor's cell noted at each suspend.
struct Suspending {
  explicit Suspending(std::string input, DisplaySize size = {20, 6})
      : io(true, true, true, std::move(input), size) {
    io.onSuspend = [this] {
      cursors.push_back({console.screen()->row(), console.screen()->column()});
    };
    console.clearScreen();
  }
  ScriptedConsoleIo io;
  Console console{io};
  std::vector<std::pair<int, int>> cursors;
};

TEST(ConsoleSuspend, CtrlZAtAPromptSuspendsTheJobAndTheReplyGoesOn) {
  // The reply wraps at 20 columns; the edit position is at its start when Ctrl-Z comes.
  Suspending s(typed("abcdefghijklmnopqrst", kHome, kCtrlZ, "X", kEnter));
  EXPECT_EQ(s.console.askLine("Q"), "Xbcdefghijklmnopqrst");
  ASSERT_EQ(s.io.suspends.size(), 1u);
  EXPECT_TRUE(s.io.suspends[0].second) << "the whole job, as the terminal's own Ctrl-Z";
  // Behind the whole reply, where the shell's words go on: row 2, after 3 + 20 characters.
  EXPECT_EQ(s.cursors[0], std::make_pair(2, 4));
  // Raw mode again, and the screen shown afresh from the display model.
  EXPECT_EQ(s.io.resumes, 1);
  EXPECT_NE(s.io.display.find("\x1b[2J", s.io.suspends[0].first), std::string::npos);
  EXPECT_EQ(trimmedRow(s.console, 1), "Q? Xbcdefghijklmnopq");
  EXPECT_EQ(trimmedRow(s.console, 2), "rst");
}

TEST(ConsoleSuspend, AStopFromOutsideSuspendsThisProcessAlone) {
  Suspending s(typed("ab", "c", kEnter));
  s.io.at(2, {ConsoleEvent::Kind::Stop});
  EXPECT_EQ(s.console.askLine("Q"), "abc");
  ASSERT_EQ(s.io.suspends.size(), 1u);
  EXPECT_FALSE(s.io.suspends[0].second);
  EXPECT_EQ(s.cursors[0], std::make_pair(1, 6));
  EXPECT_EQ(s.io.resumes, 1);
}

// In the key wait Ctrl-Z suspends the run and answers nothing: the key after it does.
TEST(ConsoleSuspend, CtrlZInTheKeyWaitIsNoAnswer) {
  Suspending s(typed(kCtrlZ, "k", "Z", kEnter));
  // Typed once the wait has begun, and the reply later.
  s.io.at(0, {ConsoleEvent::Kind::Silence});
  s.io.at(2, {ConsoleEvent::Kind::Silence});
  s.console.readAnyKey();
  EXPECT_EQ(s.io.suspends.size(), 1u);
  EXPECT_EQ(s.console.askLine("Q"), "Z");
}

TEST(ConsoleSuspend, OnlyATerminalSuspends) {
  for (const bool outputIsConsole : {false, true}) {
    ScriptedConsoleIo io(false, outputIsConsole, true, typed("a", kCtrlZ, "b", kEnter));
    Console console(io);
    EXPECT_EQ(console.askLine("Q"), "ab") << outputIsConsole;
    EXPECT_TRUE(io.suspends.empty()) << outputIsConsole;
  }
}

// A teletype cannot redraw: after the continue the prompt and the reply start a new line.
TEST(ConsoleSuspend, ATeletypeShowsThePromptAndTheReplyAgain) {
  ScriptedConsoleIo io(true, true, true, typed("ab", kCtrlZ, "c", kEnter));
  io.teletypeDisplay = true;
  Console console(io);
  EXPECT_EQ(console.askLine("Q"), "abc");
  EXPECT_EQ(io.suspends.size(), 1u);
  EXPECT_EQ(io.display, "Q? ab\r\nQ? abc\r\n");
}

}  // namespace
}  // namespace kelpra
