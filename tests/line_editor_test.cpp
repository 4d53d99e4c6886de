/*
 * Checks what LineEditor does with keys by looking at the reply, the position in it, insert mode
 * and refusals. edit() turns a string of bytes into keys with a decoder for redirected input,
 * applies them to a new editor and returns its final state, so a whole editing session is one
 * string. The last test applies keys directly, to see the result of single calls.
 */
#include "services/line_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/key_decoder.h"

namespace kelpra {
namespace {

struct Outcome {
  std::string reply;
  std::size_t position;
  bool insert;
  int refused;
};

// Applies the keys of a redirected input's bytes.
Outcome edit(const std::string& input) {
  // With false, \x1b is Escape as soon as it is fed, so the loop has no need to call timeout().
  KeyDecoder decoder(false);
  LineEditor editor;
  int refused = 0;
  for (const char c : input) {
    if (const auto key = decoder.feed(static_cast<unsigned char>(c))) {
      if (editor.apply(*key) == EditResult::Refused) ++refused;
    }
  }
  return {editor.reply(), editor.position(), editor.insertMode(), refused};
}

TEST(LineEditor, EveryKey) {
  // Read the inputs by effect: \x08 Backspace, \x09 Tab, \x0b Home, \x0e End, \x12 Insert, \x1c
  // Right, \x1d Left. Literals are split before letters such as c because a hex escape takes in
  // every hex digit that follows. Tab stops are 8 apart from position 0: "ab" and a tab fill
  // positions 2 to 7 with blanks, so c lands at 8 and the position ends at 9.
  const struct {
    const char* what;
    std::string input;
    std::string reply;
    std::size_t position;
    bool insert;
  } cases[] = {
      {"typing", "abc", "abc", 3, false},
      {"backspace",
       "ab\x08"
       "c",
       "ac", 2, false},
      {"backspace at the start deletes under", "abc\x0b\x08", "bc", 0, false},
      {"backspace on nothing", "\x08", "", 0, false},
      {"overwrite", "abc\x1d\x1dX", "aXc", 2, false},
      {"insert", "abc\x1d\x1d\x12X", "aXbc", 2, true},
      {"insert toggles back", "abc\x0b\x12\x12X", "Xbc", 1, false},
      {"left at the start",
       "\x1d\x1d"
       "ab",
       "ab", 2, false},
      {"right inside", "abc\x0b\x1c", "abc", 1, false},
      {"right at the end enters a blank", "ab\x1c\x1c", "ab  ", 4, false},
      {"home and end", "abc\x0bX\x0e", "Xbc", 3, false},
      {"esc clears", "abc\x1b", "", 0, false},
      {"esc ends insert mode", "ab\x12\x1bX", "X", 1, false},
      {"left ends insert mode", "ab\x12\x1dX", "aX", 2, false},
      {"tab to the next stop",
       "ab\x09"
       "c",
       "ab      c", 9, false},
      {"tab at a stop", "abcdefgh\x09", "abcdefgh        ", 16, false},
      {"tab overwrites", "abcdefghij\x0b\x1c\x09", "a       ij", 8, false},
      {"delete under", "abc\x1d\x1d\x04", "ac", 1, false},
      {"delete at the end", "abc\x04", "abc", 3, false},
      {"ctrl-u clears",
       "abc\x15"
       "d",
       "d", 1, false},
      {"line feed does nothing", "a\nb", "ab", 2, false},
  };
  for (const auto& c : cases) {
    const Outcome outcome = edit(c.input);
    EXPECT_EQ(outcome.reply, c.reply) << c.what;
    EXPECT_EQ(outcome.position, c.position) << c.what;
    EXPECT_EQ(outcome.insert, c.insert) << c.what;
    EXPECT_EQ(outcome.refused, 0) << c.what;
  }
}

TEST(LineEditor, TheLimitOf255) {
  const std::string full(255, 'x');
  EXPECT_EQ(edit(full).refused, 0);
  const Outcome over = edit(full + "yz");
  EXPECT_EQ(over.reply, full);
  EXPECT_EQ(over.refused, 2);
  // Overwriting inside a full reply never meets the limit.
  const Outcome inside = edit(full +
                              "\x0b"
                              "ab");
  EXPECT_EQ(inside.reply, "ab" + std::string(253, 'x'));
  EXPECT_EQ(inside.refused, 0);
  // Inserting into a full reply, Right at its end and a tab past it are refused.
  EXPECT_EQ(edit(full + "\x0b\x12"
                        "a")
                .refused,
            1);
  // Right at the end would enter a blank as character 256.
  EXPECT_EQ(edit(full + "\x1c").refused, 1);
  // From 250 the next stop is 256, past the limit, so the tab adds nothing; from 247 it is 248,
  // and one blank fits.
  EXPECT_EQ(edit(std::string(250, 'x') + "\x09").reply, std::string(250, 'x'));
  EXPECT_EQ(edit(std::string(247, 'x') + "\x09").reply, std::string(247, 'x') + " ");
}

TEST(LineEditor, EnterAndBreak) {
  LineEditor editor;
  for (const char c : std::string("abc"))
    editor.apply(Key{KeyKind::Character, static_cast<unsigned char>(c)});
  editor.apply(Key{KeyKind::Home});
  EXPECT_EQ(editor.apply(Key{KeyKind::Enter}), EditResult::Done);
  EXPECT_EQ(editor.position(), 0u);
  // Break moves the position to the end, from 0 to 3, while Enter left it where Home had put it.
  EXPECT_EQ(editor.apply(Key{KeyKind::Break}), EditResult::Break);
  EXPECT_EQ(editor.position(), 3u);
}

}  // namespace
}  // namespace kelpra
