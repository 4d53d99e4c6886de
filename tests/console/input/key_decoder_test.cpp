#include "console/input/key_decoder.h"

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
constexpr std::string_view kF1LinuxConsole = "\x1b[[A";
constexpr std::string_view kCtrlLeft = "\x1b[1;5D";
constexpr std::string_view kShiftDelete = "\x1b[3;2~";
constexpr std::string_view kAltX = "\x1bx";
// "|" in an input stands for the short wait running out.
constexpr std::string_view kWait = "|";

// Feeds every byte of the input.
std::vector<Key> decode(const std::string& input, KeySource source, bool utf8 = true) {
  KeyDecoder decoder(source, utf8);
  std::vector<Key> keys;
  for (const char c : input) {
    const auto more = c == '|' ? decoder.timeout() : decoder.feed(static_cast<unsigned char>(c));
    keys.insert(keys.end(), more.begin(), more.end());
  }
  return keys;
}

Key ch(std::string text) {
  return Key{KeyKind::Character, std::move(text)};
}
Key key(KeyKind kind) {
  return Key{kind};
}

TEST(KeyDecoder, TerminalSequences) {
  using K = KeyKind;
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
       {ch("a"), ch("b"), ch("c")}},
      {"Linux console function key", typed(kF1LinuxConsole, "x"), {ch("x")}},
      {"lone Esc after the wait",
       typed("ab", kEsc, kWait, "c"),
       {ch("a"), ch("b"), key(K::Escape), ch("c")}},
      {"Esc and a key at once",
       typed("hello", kEsc, "world"),
       {ch("h"), ch("e"), ch("l"), ch("l"), ch("o"), key(K::Escape), ch("w"), ch("o"), ch("r"),
        ch("l"), ch("d")}},
      {"Esc and a control key",
       typed(kEsc, kCtrlA, kEsc, kEnter),
       {key(K::Escape), key(K::Home), key(K::Escape), key(K::Enter)}},
      {"Esc Esc", typed(kEsc, kEsc, kWait), {key(K::Escape), key(K::Escape)}},
      {"Esc Esc and a sequence", typed(kEsc, kLeft), {key(K::Escape), key(K::Left)}},
      {"Alt and a key", typed(kAltX, "y"), {key(K::Escape), ch("x"), ch("y")}},
      {"a sequence cut off by the wait was typed after Esc",
       typed("\x1b[1", kWait, "z"),
       {key(K::Escape), ch("["), ch("1"), ch("z")}},
      {"a name after Esc that starts with O",
       typed(kEsc, "OUT"),
       {key(K::Escape), ch("O"), ch("U"), ch("T")}},
      {"digits after Esc O that end in no key",
       typed(kEsc, "O12.B"),
       {key(K::Escape), ch("O"), ch("1"), ch("2"), ch("."), ch("B")}},
      {"Esc and O cut off by the wait", typed(kEsc, "O", kWait), {key(K::Escape), ch("O")}},
      // The keypad is never switched to its application mode: its sequences cannot come, and
      // the bytes were typed after Esc, at once.
      {"a name after Esc that starts with OM",
       typed(kEsc, "OMEGA"),
       {key(K::Escape), ch("O"), ch("M"), ch("E"), ch("G"), ch("A")}},
      {"a name after Esc that starts with Ou",
       typed(kEsc, "Out"),
       {key(K::Escape), ch("O"), ch("u"), ch("t")}},
      {"the cursor keys without use and F1 to F4 in the SS3 form",
       typed("\x1bOA", "\x1bOB", kF1Ss3, "\x1bOS", "x"),
       {ch("x")}},
      {"an SS3 key with a modifier digit", "\x1bO5D", {key(K::Left)}},
      {"Esc, O and Esc again",
       typed(kEsc, "O", kEsc, kWait),
       {key(K::Escape), ch("O"), key(K::Escape)}},
      {"backspace both ways",
       typed(kBackspace, redirected::kBackspace),
       {key(K::Backspace), key(K::Backspace)}},
      {"enter and line feed",
       typed(kEnter, redirected::kLineFeed),
       {key(K::Enter), key(K::LineFeed)}},
      {"ctrl-z", typed("a", kCtrlZ, "b"), {ch("a"), key(K::Suspend), ch("b")}},
      {"table bytes",
       typed(redirected::kLeft, redirected::kRight, redirected::kHome, redirected::kEnd,
             redirected::kInsert, redirected::kTab, redirected::kBreak),
       {key(K::Left), key(K::Right), key(K::Home), key(K::End), key(K::Insert), key(K::Tab),
        key(K::Break)}},
      {"control habits",
       typed(kCtrlA, kCtrlE, kCtrlB, kCtrlF, kCtrlD, kCtrlU),
       {key(K::Home), key(K::End), key(K::Left), key(K::Right), key(K::Delete), key(K::Escape)}},
      {"other control bytes", std::string("\x07\x0c\x1e\x1f\x00", 5), {}},
      {"UTF-8 characters whole",
       "\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80",
       {ch("\xc3\xa9"), ch("\xe4\xb8\xad"), ch("\xf0\x9f\x98\x80")}},
      {"bytes that form no character",
       "\x80\xc3x\xe4\xb8|\xff\xed\xa0\x80",
       {ch("\x80"), ch("\xc3"), ch("x"), ch("\xe4"), ch("\xb8"), ch("\xff"), ch("\xed"), ch("\xa0"),
        ch("\x80")}},
      {"a character cut off by Esc", "\xc3\x1b[D", {ch("\xc3"), key(K::Left)}},
  };
  for (const auto& c : cases) EXPECT_EQ(decode(c.input, KeySource::Terminal), c.keys) << c.what;
  // Without UTF-8 every byte from 128 up is a character of its own.
  EXPECT_EQ(decode("\xc3\xa9", KeySource::Terminal, false),
            (std::vector<Key>{ch("\xc3"), ch("\xa9")}));
}

TEST(KeyDecoder, ASlowLinkStillGivesTheArrowKey) {
  // The bytes arrive one at a time, each after a wait shorter than the short wait.
  KeyDecoder decoder(KeySource::Terminal, true);
  EXPECT_TRUE(decoder.feed('\x1b').empty());
  EXPECT_TRUE(decoder.pending());
  EXPECT_TRUE(decoder.feed('[').empty());
  EXPECT_EQ(decoder.feed('D'), (std::vector<Key>{key(KeyKind::Left)}));
  EXPECT_FALSE(decoder.pending());
}

// Each byte of a redirected input is the key of the line editor's table, and nothing more;
// a teletype terminal adds its Backspace (127) and nothing else.
TEST(KeyDecoder, TheTableOfBytesWithoutATerminal) {
  using K = KeyKind;
  const struct {
    const char* what;
    std::string input;
    std::vector<Key> redirected;
    std::vector<Key> teletype;
  } cases[] = {
      {"characters and Backspace",
       typed("ab", redirected::kBackspace, "c", redirected::kEnter),
       {ch("a"), ch("b"), key(K::Backspace), ch("c"), key(K::Enter)},
       {ch("a"), ch("b"), key(K::Backspace), ch("c"), key(K::Enter)}},
      {"an arrow's bytes",
       std::string(kLeft),
       {key(K::Escape), ch("["), ch("D")},
       {key(K::Escape), ch("["), ch("D")}},
      {"127 and the line feed",
       typed(kBackspace, redirected::kLineFeed),
       {ch("\x7f"), key(K::LineFeed)},
       {key(K::Backspace), key(K::LineFeed)}},
      {"ctrl-z suspends from a terminal only", typed(kCtrlZ), {}, {key(K::Suspend)}},
      {"the terminal's control keys do nothing",
       typed(kCtrlA, kCtrlB, kCtrlD, kCtrlE, kCtrlF, kCtrlU),
       {},
       {}},
      {"UTF-8", "\xc3\xa9", {ch("\xc3"), ch("\xa9")}, {ch("\xc3\xa9")}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decode(c.input, KeySource::Redirected), c.redirected) << c.what;
    EXPECT_EQ(decode(c.input, KeySource::Teletype), c.teletype) << c.what;
  }
  KeyDecoder decoder(KeySource::Redirected, true);
  decoder.feed(27);
  EXPECT_FALSE(decoder.pending());
}

}  // namespace
}  // namespace kelpra
