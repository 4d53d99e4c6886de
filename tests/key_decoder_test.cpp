/*
 * Feeds bytes to a KeyDecoder one at a time and compares the keys that come out with a literal
 * list. From a terminal, the bytes of an escape sequence become one key or are swallowed, and the
 * short wait settles an unfinished one; from redirected input, bytes are taken singly. Inputs are
 * joined by typed() and run through decode(), which uses a new decoder for each call.
 */
#include "services/console/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/key_bytes.h"

namespace kelpra {
namespace {

using namespace test::keys::terminal;
using test::keys::typed;
namespace redirected = test::keys::redirected;

// Sequences of keys the line editor has no use for.
constexpr std::string_view kF5 = "\x1b[15~";
constexpr std::string_view kUp = "\x1b[A";
constexpr std::string_view kPasteStart = "\x1b[200~";
constexpr std::string_view kF1Ss3 = "\x1bOP";
// The second '[' could pass for the final byte of a CSI sequence; a decoder that stopped there
// would leave the A behind as a typed character.
constexpr std::string_view kF1LinuxConsole = "\x1b[[A";
// The 5 after the semicolon is a modifier; the table expects it dropped, leaving a plain Left.
constexpr std::string_view kCtrlLeft = "\x1b[1;5D";
constexpr std::string_view kShiftDelete = "\x1b[3;2~";
constexpr std::string_view kAltX = "\x1bx";
// "|" in an input stands for the short wait running out.
constexpr std::string_view kWait = "|";

// Feeds every byte of the input.
std::vector<Key> decode(const std::string& input, bool fromTerminal) {
  KeyDecoder decoder(fromTerminal);
  std::vector<Key> keys;
  for (const char c : input) {
    // A step yields one key at most. Nothing is flushed after the last byte, so an input ending in
    // a lone Esc has to add kWait to get its Escape.
    const auto key = c == '|' ? decoder.timeout() : decoder.feed(static_cast<unsigned char>(c));
    if (key) keys.push_back(*key);
  }
  return keys;
}

// The cast keeps '\x80' at 128 where char is signed, matching how decode() feeds the bytes.
Key ch(char c) {
  return Key{KeyKind::Character, static_cast<unsigned char>(c)};
}
Key key(KeyKind kind) {
  return Key{kind};
}

TEST(KeyDecoder, TerminalSequences) {
  using K = KeyKind;
  // The case of other control bytes gives its length, 5, since its last byte is NUL and would
  // otherwise end the string early.
  const struct {
    const char* what;
    std::string input;
    std::vector<Key> keys;
  } cases[] = {
      {"CSI arrows", typed(kLeft, kRight), {key(K::Left), key(K::Right)}},
      {"SS3 arrows", typed(kLeftSs3, kRightSs3), {key(K::Left), key(K::Right)}},
      {"home and end",
       typed(kHome, kEnd, kHomeSs3, kEndSs3),
       {key(K::Home), key(K::End), key(K::Home), key(K::End)}},
      {"tilde forms",
       typed(kHomeTilde, kEndTilde, "\x1b[7~", "\x1b[8~", kInsert, kDelete),
       {key(K::Home), key(K::End), key(K::Home), key(K::End), key(K::Insert), key(K::Delete)}},
      {"modifiers", typed(kCtrlLeft, kShiftDelete), {key(K::Left), key(K::Delete)}},
      {"unknown sequences whole",
       typed(kF5, "a", kUp, kPasteStart, "b", kF1Ss3, "c"),
       {ch('a'), ch('b'), ch('c')}},
      {"Linux console function key", typed(kF1LinuxConsole, "x"), {ch('x')}},
      {"lone Esc after the wait",
       typed("ab", kEsc, kWait, "c"),
       {ch('a'), ch('b'), key(K::Escape), ch('c')}},
      {"Esc Esc", typed(kEsc, kEsc, kWait), {key(K::Escape), key(K::Escape)}},
      {"Alt and a key", typed(kAltX, "y"), {ch('y')}},
      {"cut off sequence", typed("\x1b[1", kWait, "z"), {ch('z')}},
      {"backspace both ways",
       typed(kBackspace, redirected::kBackspace),
       {key(K::Backspace), key(K::Backspace)}},
      {"enter and line feed", typed(kEnter, redirected::kLineFeed), {key(K::Enter)}},
      {"table bytes",
       typed(redirected::kLeft, redirected::kRight, redirected::kHome, redirected::kEnd,
             redirected::kInsert, redirected::kTab, redirected::kBreak),
       {key(K::Left), key(K::Right), key(K::Home), key(K::End), key(K::Insert), key(K::Tab),
        key(K::Break)}},
      {"control habits",
       typed(kCtrlA, kCtrlE, kCtrlB, kCtrlF, kCtrlD, kCtrlU),
       {key(K::Home), key(K::End), key(K::Left), key(K::Right), key(K::Delete), key(K::Escape)}},
      {"other control bytes", std::string("\x07\x0c\x1a\x1f\x00", 5), {}},
      {"high bytes are characters", "\x80\xff", {ch('\x80'), ch('\xff')}},
  };
  for (const auto& c : cases) EXPECT_EQ(decode(c.input, true), c.keys) << c.what;
}

TEST(KeyDecoder, RedirectedInputTakesEveryByteAsItsOwnKey) {
  using K = KeyKind;
  EXPECT_EQ(decode(typed("ab", redirected::kBackspace, "c", redirected::kEnter), false),
            (std::vector<Key>{ch('a'), ch('b'), key(K::Backspace), ch('c'), key(K::Enter)}));
  // Left is the three bytes Esc [ D; here Esc is a key at once and the other two are text.
  EXPECT_EQ(decode(std::string(kLeft), false),
            (std::vector<Key>{key(K::Escape), ch('['), ch('D')}));
  // 127 is Backspace from a terminal but a character here, while the line feed gives no key.
  EXPECT_EQ(decode(typed(kBackspace, redirected::kLineFeed), false),
            (std::vector<Key>{ch('\x7f')}));
  EXPECT_FALSE(KeyDecoder(false).pending());
}

}  // namespace
}  // namespace kelpra
