/*
 * Turns a reply and its edit position into cells and a cursor, and compares both with a table. The
 * position goes in as a count of bytes, while the cursor comes out as an index of cells from 0.
 */
#include "console/screen/screen_echo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/scripted_console_io.h"

namespace kelpra {
namespace {

const CharacterSet kUtf8(true, test::testCharacterWidth);

// Glyphs are what the display is sent, which can differ from the reply's bytes.
std::vector<std::string> glyphsOf(const ScreenReply& shown) {
  std::vector<std::string> glyphs;
  for (const Cell& cell : shown.cells) glyphs.push_back(cell.glyph);
  return glyphs;
}

// The reply in the display's characters, whatever its keys came from, and the cursor on the
// character that holds the edit position.
TEST(ScreenEcho, TheReplyInTheDisplaysCharactersAndTheCursorsCell) {
  const struct {
    const char* what;
    std::string reply;
    std::size_t position;
    std::vector<std::string> glyphs;
    // Equals the number of cells when the position is at the end. With a two-byte character and
    // "x", position 2 gives cell 1, but position 1 falls inside the character and gives cell 0.
    std::size_t cursor;
  } cases[] = {
      {"empty", "", 0, {}, 0},
      {"at the end", "ab", 2, {"a", "b"}, 2},
      {"inside", "ab", 1, {"a", "b"}, 1},
      {"a character of two bytes", "\xc3\xa9x", 2, {"\xc3\xa9", "x"}, 1},
      {"the edit position inside a character", "\xc3\xa9x", 1, {"\xc3\xa9", "x"}, 0},
      {"a byte that forms no character", "\xc3x", 1, {"\xe2\x94\x9c", "x"}, 1},
      {"a combining mark with its letter", "e\xcc\x81!", 1, {"e\xcc\x81", "!"}, 0},
  };
  const ScreenEcho echo(kUtf8);
  for (const auto& c : cases) {
    const ScreenReply shown = echo.show({c.reply, c.position});
    EXPECT_EQ(glyphsOf(shown), c.glyphs) << c.what;
    EXPECT_EQ(shown.cursor, c.cursor) << c.what;
  }
}

}  // namespace
}  // namespace kelpra
