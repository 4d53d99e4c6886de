#include "console/screen/teletype_display.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/scripted_console_io.h"

namespace kelpra {
namespace {

const CharacterSet kUtf8(true, test::testCharacterWidth);

TEST(TeletypeDisplay, CharactersAndLineEndsOnly) {
  std::string out;
  TeletypeDisplay display(5, kUtf8);
  display.clear(out);
  // No wrapping, no rows: only the column is followed.
  display.write("abcdefg", out);
  EXPECT_EQ(display.column(), 8);
  display.write("\n\xc3\xa9\a\xe4\xb8\xad", out);
  EXPECT_EQ(out, "abcdefg\r\n\xc3\xa9\a\xe4\xb8\xad");
  EXPECT_EQ(display.column(), 4);
  display.lineEnd(out);
  EXPECT_EQ(display.column(), 1);
  // A new size changes the width alone.
  out.clear();
  display.showAfresh(DisplaySize{3, 2}, false, std::nullopt, out);
  EXPECT_EQ(out, "");
  EXPECT_EQ(display.width(), 3);
}

// From what the line shows to the reply now: back, write, blank what is left over, back to
// the edit position; columns counted in the display's characters.
TEST(TeletypeDisplay, TheEchoGoesFromWhatTheLineShows) {
  const struct {
    const char* what;
    std::string shown;
    std::size_t shownPosition;
    std::string now;
    std::size_t position;
    std::string bytes;
  } cases[] = {
      {"typed at the end", "ab", 2, "abc", 3, "c"},
      {"deleted at the end", "abc", 3, "ab", 2, "\b \b"},
      {"moved left", "abc", 3, "abc", 1, "\b\b"},
      {"moved right again", "abc", 1, "abc", 3, "bc"},
      {"overwritten inside", "abc", 1, "aXc", 2, "Xc\b"},
      {"cleared", "abc", 3, "", 0, "\b\b\b   \b\b\b"},
      {"a wide character deleted", "a\xe4\xb8\xad", 4, "a", 1, "\b\b  \b\b"},
      {"a letter with its mark deleted", "e\xcc\x81", 3, "", 0, "\b \b"},
      {"the edit position inside a character", "\xc3\xa9x", 3, "\xc3\xa9x", 1, "\b\b"},
  };
  for (const auto& c : cases) {
    std::string out;
    TeletypeDisplay display(80, kUtf8);
    display.write("Q? ", out);
    display.beginReply("Q? ");
    display.showReply({c.shown, c.shownPosition}, out);
    out.clear();
    display.showReply({c.now, c.position}, out);
    EXPECT_EQ(out, c.bytes) << c.what;
    // The column of the character that holds the edit position.
    const std::size_t start = kUtf8.unitStart(c.now, c.position);
    EXPECT_EQ(display.column(), 4 + kUtf8.columns(c.now.substr(0, start))) << c.what;
  }
}

// A teletype cannot redraw: after a continue, the question and the reply start a new line,
// and the echo goes on from there. The whole reply leaves the cursor behind it.
TEST(TeletypeDisplay, AContinueBeginsTheLineAfresh) {
  std::string out;
  TeletypeDisplay display(80, kUtf8);
  display.write("Q? ", out);
  display.beginReply("Q? ");
  display.showReply({"abc", 1}, out);
  EXPECT_EQ(out, "Q? abc\b\b");
  out.clear();
  display.showWholeReply("abc", out);
  EXPECT_EQ(out, "bc");
  out.clear();
  display.showAfresh(std::nullopt, true, EditedReply{"abc", 1}, out);
  EXPECT_EQ(out, "\r\nQ? abc\b\b");
  EXPECT_EQ(display.column(), 5);
  out.clear();
  display.showReply({"aXbc", 2}, out);
  EXPECT_EQ(out, "Xbc\b\b");
}

}  // namespace
}  // namespace kelpra
