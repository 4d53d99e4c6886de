/*
 * Applies keys to a LineEditor one after another and checks the reply, the edit position, insert
 * mode and the result returned. The edit helper feeds bytes to a decoder for redirected input with
 * UTF-8 off, so a character of several bytes reaches the editor byte by byte; tests that need such
 * a character whole build the Key themselves. The CharacterSet given to the editor decides which
 * bytes it treats as one character, while positions and the limit count bytes.
 */
#include "console/input/line_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/input/key_decoder.h"
#include "tests/support/key_bytes.h"
#include "tests/support/scripted_console_io.h"

namespace kelpra {
namespace {

using namespace test::keys::redirected;
using test::keys::typed;

Key ch(std::string text) {
  return Key{KeyKind::Character, std::move(text)};
}

// The position is a byte offset from 0, so behind a single é it is 2; refused counts the keys that
// the editor turned down.
struct Outcome {
  std::string reply;
  std::size_t position;
  bool insert;
  int refused;
};

// Applies the keys of a redirected input's bytes.
Outcome edit(const std::string& input, CharacterSet charset = {}) {
  KeyDecoder decoder(KeySource::Redirected, false);
  LineEditor editor(charset);
  int refused = 0;
  for (const char c : input) {
    for (const Key& key : decoder.feed(static_cast<unsigned char>(c))) {
      // A refused key does not stop the loop, so later keys still act and further refusals are
      // counted. Other results, Done among them, are ignored.
      if (editor.apply(key) == EditResult::Refused) ++refused;
    }
  }
  return {editor.reply(), editor.position(), editor.insertMode(), refused};
}

TEST(LineEditor, EveryKey) {
  // Typing overwrites unless insert mode is on: after abc and two Lefts the position is 1, so X
  // replaces b and leaves position 2. Tab stops lie 8 columns apart: from ab a tab adds six blanks
  // up to 8, and at 8 it goes on to 16. Inside a reply it overwrites what it passes: in abcdefghij
  // from position 1, b to h become blanks.
  const struct {
    const char* what;
    std::string input;
    std::string reply;
    std::size_t position;
    bool insert;
  } cases[] = {
      {"typing", "abc", "abc", 3, false},
      {"backspace", typed("ab", kBackspace, "c"), "ac", 2, false},
      {"backspace at the start deletes under", typed("abc", kHome, kBackspace), "bc", 0, false},
      {"backspace on nothing", typed(kBackspace), "", 0, false},
      {"overwrite", typed("abc", kLeft, kLeft, "X"), "aXc", 2, false},
      {"insert", typed("abc", kLeft, kLeft, kInsert, "X"), "aXbc", 2, true},
      {"insert toggles back", typed("abc", kHome, kInsert, kInsert, "X"), "Xbc", 1, false},
      {"left at the start", typed(kLeft, kLeft, "ab"), "ab", 2, false},
      {"right inside", typed("abc", kHome, kRight), "abc", 1, false},
      {"right at the end enters a blank", typed("ab", kRight, kRight), "ab  ", 4, false},
      {"home and end", typed("abc", kHome, "X", kEnd), "Xbc", 3, false},
      {"esc clears", typed("abc", kEsc), "", 0, false},
      {"esc ends insert mode", typed("ab", kInsert, kEsc, "X"), "X", 1, false},
      {"left ends insert mode", typed("ab", kInsert, kLeft, "X"), "aX", 2, false},
      {"tab to the next stop", typed("ab", kTab, "c"), "ab      c", 9, false},
      {"tab at a stop", typed("abcdefgh", kTab), "abcdefgh        ", 16, false},
      {"tab overwrites", typed("abcdefghij", kHome, kRight, kTab), "a       ij", 8, false},
      {"line feed on an empty reply does nothing", typed(kLineFeed, "a"), "a", 1, false},
  };
  for (const auto& c : cases) {
    const Outcome outcome = edit(c.input);
    EXPECT_EQ(outcome.reply, c.reply) << c.what;
    EXPECT_EQ(outcome.position, c.position) << c.what;
    EXPECT_EQ(outcome.insert, c.insert) << c.what;
    EXPECT_EQ(outcome.refused, 0) << c.what;
  }
}

TEST(LineEditor, DeleteUnderTheEditPosition) {
  const struct {
    const char* what;
    std::vector<Key> keys;
    std::string reply;
  } cases[] = {
      {"inside",
       {ch("a"), ch("b"), ch("c"), Key{KeyKind::Left}, Key{KeyKind::Left}, Key{KeyKind::Delete}},
       "ac"},
      {"at the end", {ch("a"), Key{KeyKind::Delete}}, "a"},
  };
  for (const auto& c : cases) {
    LineEditor editor;
    for (const Key& key : c.keys) editor.apply(key);
    EXPECT_EQ(editor.reply(), c.reply) << c.what;
  }
}

TEST(LineEditor, TheLimitOf255) {
  const std::string full(255, 'x');
  EXPECT_EQ(edit(full).refused, 0);
  const Outcome over = edit(full + "yz");
  EXPECT_EQ(over.reply, full);
  EXPECT_EQ(over.refused, 2);
  // Overwriting inside a full reply never meets the limit.
  const Outcome inside = edit(typed(full, kHome, "ab"));
  EXPECT_EQ(inside.reply, "ab" + std::string(253, 'x'));
  EXPECT_EQ(inside.refused, 0);
  // Inserting into a full reply, Right at its end and a tab past it are refused.
  EXPECT_EQ(edit(typed(full, kHome, kInsert, "a")).refused, 1);
  EXPECT_EQ(edit(typed(full, kRight)).refused, 1);
  // A tab is entered whole or not at all. From 250 the next stop is 256, beyond 255, so no blank
  // is added; from 247 the stop is 248, and one blank fits.
  EXPECT_EQ(edit(typed(std::string(250, 'x'), kTab)).reply, std::string(250, 'x'));
  EXPECT_EQ(edit(typed(std::string(247, 'x'), kTab)).reply, std::string(247, 'x') + " ");
}

// A line feed ends a reply as Enter does, once something has been typed: so CR, LF and CR LF
// each end a reply once.
TEST(LineEditor, ALineFeedEndsAReplyThatHoldsSomething) {
  // In CR LF the CR ends the reply, and the line feed reaches the next, still empty one, where it
  // gives Changed and ends nothing. What counts is the text now in the reply, not whether a key
  // came before: after a and Backspace a line feed is ignored again.
  const struct {
    const char* what;
    std::vector<Key> keys;
    EditResult last;
  } cases[] = {
      {"after a character", {ch("a"), Key{KeyKind::LineFeed}}, EditResult::Done},
      {"after a blank", {Key{KeyKind::Right}, Key{KeyKind::LineFeed}}, EditResult::Done},
      {"with the edit position inside",
       {ch("a"), Key{KeyKind::Home}, Key{KeyKind::LineFeed}},
       EditResult::Done},
      {"on an empty reply", {Key{KeyKind::LineFeed}}, EditResult::Changed},
      {"on a reply cleared again",
       {ch("a"), Key{KeyKind::Escape}, Key{KeyKind::LineFeed}},
       EditResult::Changed},
      {"on a reply deleted again",
       {ch("a"), Key{KeyKind::Backspace}, Key{KeyKind::LineFeed}},
       EditResult::Changed},
  };
  for (const auto& c : cases) {
    LineEditor editor;
    EditResult last = EditResult::Changed;
    for (const Key& key : c.keys) last = editor.apply(key);
    EXPECT_EQ(last, c.last) << c.what;
  }
}

TEST(LineEditor, EnterAndBreak) {
  LineEditor editor;
  for (const char c : std::string("abc")) editor.apply(ch(std::string(1, c)));
  editor.apply(Key{KeyKind::Home});
  // Enter leaves the position where it was, here 0, whereas Break moves it behind the reply, so
  // that text printed afterwards does not run over it.
  EXPECT_EQ(editor.apply(Key{KeyKind::Enter}), EditResult::Done);
  EXPECT_EQ(editor.position(), 0u);
  EXPECT_EQ(editor.apply(Key{KeyKind::Break}), EditResult::Break);
  EXPECT_EQ(editor.position(), 3u);
}

// On a UTF-8 display the editor moves over and deletes what the display shows as one
// character; the limit still counts bytes.
TEST(LineEditor, CharactersOfSeveralBytes) {
  const CharacterSet utf8(true, test::testCharacterWidth);
  const std::string e = "\xc3\xa9";        // one column
  const std::string han = "\xe4\xb8\xad";  // two columns
  // The position does not rest inside a character: when an inserted C3 joins the A9 behind it, the
  // position is 2, behind the é, and not 1. Tabs count columns but positions count bytes: é takes
  // one column and two bytes, so seven blanks and x give 2 + 7 + 1 = 10; the wide character takes
  // two columns and three bytes, so 3 + 6 + 1 = 10.
  const struct {
    const char* what;
    std::string input;
    std::string reply;
    std::size_t position;
  } cases[] = {
      {"backspace deletes a whole character", typed("caf", e, kBackspace), "caf", 3},
      {"left moves over it", typed("a", han, "b", kLeft, kLeft, "X"), "aXb", 2},
      {"delete at the start", typed(e, "x", kHome, kBackspace), "x", 0},
      {"right moves over it", typed(han, e, kHome, kRight), han + e, 3},
      {"a byte overwrites a whole character", typed(e, "b", kHome, "a"), "ab", 1},
      {"bytes that form no character are one each", typed("\xc3x\xa9", kLeft, kBackspace),
       "\xc3\xa9", 2},
      {"bytes joined into one character", typed("\xa9", kHome, kInsert, "\xc3"), e, 2},
      {"tab counts the columns shown", typed(e, kTab, "x"), e + "       x", 10},
      {"tab after a wide character", typed(han, kTab, "x"), han + "      x", 10},
      {"left moves over a letter with its combining mark", typed("ae\xcc\x81", kLeft, kBackspace),
       "e\xcc\x81", 0},
      {"and is deleted with it", typed("e\xcc\x81", kBackspace), "", 0},
      // Shown as one placeholder each, and edited as one character each.
      {"a character the display cannot show",
       typed("GAME\xf0\x9f\xab\xa8.VZ", kLeft, kLeft, kLeft, kLeft, "x"), "GAMEx.VZ", 5},
      {"a format character", typed("GAME\xe2\x80\x8b.VZ", kLeft, kLeft, kLeft, kBackspace),
       "GAME.VZ", 4},
      {"a C1 control", typed("a\xc2\x85", kBackspace), "a", 1},
      {"a format character joins nothing", typed("a\xef\xbb\xbf", kLeft, "x"), "ax", 2},
  };
  for (const auto& c : cases) {
    const Outcome outcome = edit(c.input, utf8);
    EXPECT_EQ(outcome.reply, c.reply) << c.what;
    EXPECT_EQ(outcome.position, c.position) << c.what;
  }
  // 127 characters of two bytes and one of one: 255 bytes; one more byte is refused, and so
  // is a two-byte character over the one-byte one.
  std::string full;
  // This makes 254 bytes, so x still fits as the 255th and y is refused.
  for (int i = 0; i < 127; ++i) full += e;
  const Outcome over = edit(typed(full, "x", "y"), utf8);
  EXPECT_EQ(over.reply, full + "x");
  EXPECT_EQ(over.refused, 1);
  LineEditor editor(utf8);
  for (int i = 0; i < 127; ++i) editor.apply(ch(e));
  editor.apply(ch("x"));
  editor.apply(Key{KeyKind::Left});
  // Overwriting is measured by the length it would give: 255 - 1 + 2 = 256 is refused, while z
  // keeps the reply at 255.
  EXPECT_EQ(editor.apply(ch(e)), EditResult::Refused);
  EXPECT_EQ(editor.apply(ch("z")), EditResult::Changed);
  EXPECT_EQ(editor.reply(), full + "z");
}

// Typed from a terminal, a character of width 0 joins the character before the edit position,
// in overwrite mode too: a letter and its accent typed over a reply overwrite one character.
TEST(LineEditor, ACharacterOfWidthZeroJoinsTheOneBeforeIt) {
  LineEditor editor(CharacterSet(true, test::testCharacterWidth));
  for (const char* key : {"x", "y", "z"}) editor.apply(ch(key));
  editor.apply(Key{KeyKind::Home});
  editor.apply(ch("e"));
  // The accent goes in at position 1 without replacing y, and its two bytes move the position to
  // 3.
  editor.apply(ch("\xcc\x81"));
  EXPECT_EQ(editor.reply(), "e\xcc\x81yz");
  EXPECT_EQ(editor.position(), 3u);
  editor.apply(Key{KeyKind::Left});
  // Left takes the letter and its accent as one step, three bytes back.
  EXPECT_EQ(editor.position(), 0u);
}

}  // namespace
}  // namespace kelpra
