// Keys as the console reads them from a terminal: the wait for the rest of a sequence is a
// deadline that no signal moves, and the key wait takes any key and drops what came with it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "tests/support/key_bytes.h"
#include "tests/support/scripted_console_io.h"

namespace kelpra {
namespace {

using test::ConsoleEvent;
using test::ScriptedConsoleIo;
using namespace test::keys::terminal;
using test::keys::typed;

// Both channels the console.
struct AtTerminal {
  explicit AtTerminal(std::string input) : io(true, true, true, std::move(input)) {
    console.clearScreen();
  }
  ScriptedConsoleIo io;
  Console console{io};
};

// A new size comes every 10 ms while the Esc waits for the rest of a sequence: the wait still
// ends 40 ms after the Esc was read, so what comes 150 ms later was typed. A sequence whose
// bytes come within the wait is still its key.
TEST(ConsoleKeys, NoResizeMovesTheDeadlineOfASequence) {
  const struct {
    const char* what;
    std::string after;
    // The resizes between the Esc and the next byte.
    int resizes;
    std::string reply;
  } cases[] = {
      {"a bracket typed 150 ms after Esc", "[D.BAS", 15, "[D.BAS"},
      {"a name typed 150 ms after Esc", "ODD.BAS", 15, "ODD.BAS"},
      {"the rest of Left within the wait", "[Dx", 3, "GAME.BAx"},
  };
  for (const auto& c : cases) {
    AtTerminal t(typed("GAME.BAS", kEsc, c.after, kEnter));
    for (int i = 0; i < c.resizes; ++i) {
      t.io.at(9, {ConsoleEvent::Kind::Resize, {80, 24}, 10});
    }
    EXPECT_EQ(t.console.askLine("Q"), c.reply) << c.what;
    EXPECT_EQ(t.io.resizes.size(), static_cast<std::size_t>(c.resizes)) << c.what;
    if (c.resizes < 4) continue;
    // After the Esc: what is left of the 40 ms, each time the wait is cut short.
    const std::vector<int> waits(t.io.waits.begin() + 9, t.io.waits.begin() + 14);
    EXPECT_EQ(waits, (std::vector<int>{40, 30, 20, 10, 0})) << c.what;
  }
}

// Any key answers the key wait, those the line editor has no use for included, and so does
// any byte; the rest of its bytes and whatever was typed or pasted with it is dropped.
TEST(ConsoleKeys, TheKeyWaitTakesAnyKeyAndDropsWhatCameWithIt) {
  const struct {
    const char* what;
    std::string keys;
  } cases[] = {
      {"a letter", "k"},
      {"Up", "\x1b[A"},
      {"F5", "\x1b[15~"},
      {"F1 as Esc O P", "\x1bOP"},
      {"Ctrl-X", "\x18"},
      {"Ctrl-C", std::string(kCtrlC)},
      {"a character", "\xc3\xa9"},
      {"a paste", "abc~"},
      {"a mouse report", "\x1b[M !!"},
      {"a paste with an Enter", "ab\rcd\r"},
  };
  for (const auto& c : cases) {
    AtTerminal t(c.keys + "typed later");
    // Typed once the wait has begun; the rest comes later.
    t.io.at(0, {ConsoleEvent::Kind::Silence});
    t.io.at(c.keys.size(), {ConsoleEvent::Kind::Silence});
    t.console.readAnyKey();
    EXPECT_EQ(t.io.unread(), 11u) << c.what;
  }
  // A lone Esc is a key once the short wait has run out.
  AtTerminal esc(typed(kEsc, "typed later"));
  esc.io.at(0, {ConsoleEvent::Kind::Silence});
  esc.io.at(1, {ConsoleEvent::Kind::Silence});
  esc.console.readAnyKey();
  EXPECT_EQ(esc.io.unread(), 11u);
}

// What was typed before the wait is dropped; a paste that comes in parts, each within the
// short wait of the one before, is dropped whole, and the screen still follows a new size
// meanwhile.
TEST(ConsoleKeys, TheKeyWaitDropsAPasteThatComesInParts) {
  AtTerminal t("before" + std::string("abc") + "def" + "ghi" + "typed later");
  t.io.at(6, {ConsoleEvent::Kind::Silence});
  t.io.at(9, {ConsoleEvent::Kind::Resize, {40, 10}, 10});
  t.io.at(12, {ConsoleEvent::Kind::Silence, {}, 30});
  t.io.at(15, {ConsoleEvent::Kind::Silence});
  t.console.readAnyKey();
  EXPECT_EQ(t.io.unread(), 11u);
  EXPECT_EQ(t.console.screen()->width(), 40);
  // Before the key and after it.
  EXPECT_GE(t.io.discards, 2);
}

}  // namespace
}  // namespace kelpra
