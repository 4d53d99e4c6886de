/*
 * Feeds KeyDecoder scripted bytes and compares the keys that come out with the ones expected, for
 * a terminal, a redirected input and a teletype. The tables of cases go through decode, which
 * builds a new decoder for the input and joins the returned keys into one list, so no state
 * carries over from one case to the next. Where a test is about what the decoder still holds back,
 * it keeps its own decoder and asks pending() between the bytes.
 */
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
constexpr std::string_view kShiftTab = "\x1b[Z";
constexpr std::string_view kShiftF1 = "\x1b[1;2P";
// The second bracket does not end the sequence: one more letter belongs to it, so the A must not
// come out as typed.
constexpr std::string_view kF1LinuxConsole = "\x1b[[A";
// The 5 behind the semicolon is a modifier, which the decoder drops: the test expects the plain
// Left key. kShiftDelete loses its 2 in the same way.
constexpr std::string_view kCtrlLeft = "\x1b[1;5D";
constexpr std::string_view kShiftDelete = "\x1b[3;2~";
// Alt sends the same bytes as Esc followed at once by the key, so the keys expected are Escape and
// then x.
constexpr std::string_view kAltX = "\x1bx";
// "|" in an input stands for the short wait running out.
constexpr std::string_view kWait = "|";

// Feeds every byte of the input.
std::vector<Key> decode(const std::string& input, KeySource source, bool utf8 = true) {
  // Bytes still held when the input ends are not flushed. A terminal case that ends in a lone Esc
  // needs kWait behind it, or the Escape key would be absent from the result.
  KeyDecoder decoder(source, utf8);
  std::vector<Key> keys;
  for (const char c : input) {
    // The cast keeps bytes from 128 up positive where char is signed. One call can return no key
    // or several: in Esc, [, Enter the first two bytes return nothing and the third returns three
    // keys.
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
  // An Esc is held until the next byte or the wait decides what it was. In Esc Esc the second
  // releases the first and is then held itself, which is why that case ends in kWait. Bytes cut
  // off by the wait come out in order: Esc, [, 1 and the wait give Escape, [ and 1.
  const struct {
    const char* what;
    std::string input;
    std::vector<Key> keys;
  } cases[] = {
      {"CSI arrows", typed(kLeft, kRight), {key(K::Left), key(K::Right)}},
      {"home and end", typed(kHome, kEnd), {key(K::Home), key(K::End)}},
      {"tilde forms",
       typed(kHomeTilde, kEndTilde, "\x1b[7~", "\x1b[8~", kInsert, kDelete),
       {key(K::Home), key(K::End), key(K::Home), key(K::End), key(K::Insert), key(K::Delete)}},
      {"modifiers", typed(kCtrlLeft, kShiftDelete), {key(K::Left), key(K::Delete)}},
      {"keys without use do nothing",
       typed(kF5, "a", kUp, kPasteStart, "b", kShiftTab, kShiftF1, "c"),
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
      {"a character cut off by Esc", "\xc3\x1b[D", {ch("\xc3"), key(K::Left)}},
  };
  for (const auto& c : cases) EXPECT_EQ(decode(c.input, KeySource::Terminal), c.keys) << c.what;
}

// Nothing that the program leaves a terminal to send begins with "ESC O": after Esc, "O" and
// what follows it were typed, at once or not, so that a name typed after Esc keeps every
// letter.
TEST(KeyDecoder, EscAndOIsNeverAKey) {
  using K = KeyKind;
  // The list holds letters that end arrow and function key sequences on some terminals, digits and
  // the semicolon as in parameters, and [, which would open a sequence right behind Esc. A | must
  // stay out of it, because decode would take it for the wait.
  for (const char after : std::string("ABCDFHMPQRSXjmpuy0123456789;[O")) {
    SCOPED_TRACE(std::string("O") + after);
    const std::vector<Key> typedAfterEsc = {key(K::Escape), ch("O"), ch(std::string(1, after))};
    EXPECT_EQ(decode(typed(kEsc, "O", std::string(1, after)), KeySource::Terminal), typedAfterEsc);
    // Here the wait has already turned Esc into a key before the O arrives; the result must be the
    // same.
    EXPECT_EQ(decode(typed(kEsc, kWait, "O", std::string(1, after)), KeySource::Terminal),
              typedAfterEsc);
  }
  EXPECT_EQ(decode(typed(kEsc, "ODYSSEY"), KeySource::Terminal),
            (std::vector<Key>{key(K::Escape), ch("O"), ch("D"), ch("Y"), ch("S"), ch("S"), ch("E"),
                              ch("Y")}));
  EXPECT_EQ(decode(typed(kF1Ss3, kEsc, "O5D"), KeySource::Terminal),
            (std::vector<Key>{key(K::Escape), ch("O"), ch("P"), key(K::Escape), ch("O"), ch("5"),
                              ch("D")}));
  // Esc and "O" are complete at once: nothing waits for a byte behind them.
  KeyDecoder decoder(KeySource::Terminal, true);
  decoder.feed(27);
  EXPECT_EQ(decoder.feed('O'), (std::vector<Key>{key(K::Escape), ch("O")}));
  EXPECT_FALSE(decoder.pending());
}

// A byte that no key's sequence can hold next cuts the sequence short: Esc, then the bytes
// that came after it as typed, then the byte acting as itself. No byte is lost.
TEST(KeyDecoder, ACutSequenceGivesBackItsBytes) {
  using K = KeyKind;
  // The bytes are held until one arrives that cannot follow. With Esc [ 1 2 ; and then Enter, the
  // Enter releases Escape, [, 1, 2 and ; as five keys and then counts as Enter. If the cutting
  // byte is itself an Esc, it opens the next sequence instead of coming out as a key, so Esc [ Esc
  // [ D ends in Left.
  const struct {
    const char* what;
    std::string input;
    std::vector<Key> keys;
  } cases[] = {
      {"Enter", "\x1b[\r", {key(K::Escape), ch("["), key(K::Enter)}},
      {"DEL", "\x1b[\x7f", {key(K::Escape), ch("["), key(K::Backspace)}},
      {"Tab", "\x1b[\t", {key(K::Escape), ch("["), key(K::Tab)}},
      {"a UTF-8 character", "\x1b[\xc3\xa9", {key(K::Escape), ch("["), ch("\xc3\xa9")}},
      {"another Esc", "\x1b[\x1b[D", {key(K::Escape), ch("["), key(K::Left)}},
      {"after digits",
       "\x1b[12;\r",
       {key(K::Escape), ch("["), ch("1"), ch("2"), ch(";"), key(K::Enter)}},
      {"after [[, Enter", "\x1b[[\r", {key(K::Escape), ch("["), ch("["), key(K::Enter)}},
      {"after [[, Ctrl-C", "\x1b[[\x03", {key(K::Escape), ch("["), ch("["), key(K::Break)}},
      {"after [[, Ctrl-Z", "\x1b[[\x1a", {key(K::Escape), ch("["), ch("["), key(K::Suspend)}},
      {"after [[, a letter that ends no key",
       "\x1b[[x",
       {key(K::Escape), ch("["), ch("["), ch("x")}},
      // Ends that no key has: typed, as a name in brackets.
      {"a bracket", "\x1b[1]", {key(K::Escape), ch("["), ch("1"), ch("]")}},
      {"a letter", "\x1b[Game", {key(K::Escape), ch("["), ch("G"), ch("a"), ch("m"), ch("e")}},
      {"a small letter", "\x1b[a]", {key(K::Escape), ch("["), ch("a"), ch("]")}},
      {"a blank", "\x1b[ x", {key(K::Escape), ch("["), ch(" "), ch("x")}},
      {"keypad 5 without a parameter", "\x1b[E", {key(K::Escape), ch("["), ch("E")}},
      {"a tilde without a number", "\x1b[~", {key(K::Escape), ch("["), ch("~")}},
  };
  for (const auto& c : cases) EXPECT_EQ(decode(c.input, KeySource::Terminal), c.keys) << c.what;
  // Digits beyond the longest sequence were typed.
  const std::string digits(20, '7');
  // The result is 23 keys: Escape, the bracket, twenty digits and the tilde. At which digit the
  // decoder gives up is left open, because decode joins the keys of the calls.
  std::vector<Key> typedDigits = {key(K::Escape), ch("[")};
  for (std::size_t i = 0; i < digits.size(); ++i) typedDigits.push_back(ch("7"));
  typedDigits.push_back(ch("~"));
  EXPECT_EQ(decode("\x1b[" + digits + "~", KeySource::Terminal), typedDigits);
}

TEST(KeyDecoder, TerminalBytes) {
  using K = KeyKind;
  // The control bytes are built with an explicit length of 5, since the zero at the end would
  // otherwise be lost. Among the bytes that form no character, C3 is released by the x that cannot
  // continue it, E4 B8 by the wait, and ED A0 80 falls apart because UTF-8 does not allow an
  // encoded surrogate.
  const struct {
    const char* what;
    std::string input;
    std::vector<Key> keys;
  } cases[] = {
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
  // While this is true, a timeout() would give the Esc back as a key of its own and the arrow
  // would be lost.
  EXPECT_TRUE(decoder.pending());
  EXPECT_TRUE(decoder.feed('[').empty());
  EXPECT_EQ(decoder.feed('D'), (std::vector<Key>{key(KeyKind::Left)}));
  EXPECT_FALSE(decoder.pending());
}

// Each byte of a redirected input is the key of the line editor's table, and nothing more;
// a teletype terminal adds its Backspace (127) and nothing else.
TEST(KeyDecoder, TheTableOfBytesWithoutATerminal) {
  using K = KeyKind;
  // The same bytes are decoded twice. UTF-8 is on for both, yet C3 A9 stays two characters from a
  // redirected input and becomes one from a teletype.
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
  // From this source Esc is complete by itself, unlike at a terminal, so a caller has nothing to
  // wait for.
  decoder.feed(27);
  EXPECT_FALSE(decoder.pending());
}

}  // namespace
}  // namespace kelpra
