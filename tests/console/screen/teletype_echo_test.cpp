#include "console/screen/teletype_echo.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/scripted_console_io.h"

namespace kelpra {
namespace {

const CharacterSet kUtf8(true, test::testCharacterWidth);

// From what the line shows to the reply now: back, write, blank what is left over, back to
// the edit position; columns counted in the display's characters.
TEST(TeletypeEcho, TheChangeFromWhatTheLineShows) {
  const struct {
    const char* what;
    std::string shown;
    std::size_t shownPosition;
    std::string now;
    std::size_t position;
    TeletypeChange change;
  } cases[] = {
      {"typed at the end", "ab", 2, "abc", 3, {0, "c", 0, 0}},
      {"deleted at the end", "abc", 3, "ab", 2, {1, "", 1, 1}},
      {"moved left", "abc", 3, "abc", 1, {0, "", 0, 2}},
      {"moved right again", "abc", 1, "abc", 3, {0, "bc", 0, 0}},
      {"overwritten inside", "abc", 1, "aXc", 2, {0, "Xc", 0, 1}},
      {"cleared", "abc", 3, "", 0, {3, "", 3, 3}},
      {"a wide character deleted", "a\xe4\xb8\xad", 4, "a", 1, {2, "", 2, 2}},
      {"a letter with its mark deleted", "e\xcc\x81", 3, "", 0, {1, "", 1, 1}},
      {"the edit position inside a character", "\xc3\xa9x", 3, "\xc3\xa9x", 1, {0, "", 0, 2}},
  };
  const TeletypeEcho echo(kUtf8);
  for (const auto& c : cases) {
    EXPECT_EQ(echo.change({c.shown, c.shownPosition}, {c.now, c.position}), c.change) << c.what;
  }
}

}  // namespace
}  // namespace kelpra
