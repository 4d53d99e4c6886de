#include "console/text/character_set.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/scripted_console_io.h"

namespace kelpra {
namespace {

const CharacterSet kUtf8(true, test::testCharacterWidth);

const std::string kAcute = "\xcc\x81";            // U+0301
const std::string kHeart = "\xe2\x9d\xa4";        // U+2764
const std::string kEmoji = "\xef\xb8\x8f";        // U+FE0F
const std::string kWide = "\xe4\xb8\xad";         // U+4E2D
const std::string kPlaceholder = "\xef\xbf\xbd";  // U+FFFD

// The units of a text, each as its bytes and its columns.
std::vector<std::pair<std::string, int>> unitsOf(const CharacterSet& charset,
                                                 const std::string& text) {
  std::vector<std::pair<std::string, int>> units;
  for (std::size_t at = 0; at < text.size();) {
    const TextUnit unit = charset.unitAt(text, at);
    units.push_back({text.substr(at, unit.size), unit.columns});
    at += unit.size;
  }
  return units;
}

using Units = std::vector<std::pair<std::string, int>>;

TEST(CharacterSet, TheUnitsOfATextOnAUtf8Display) {
  const struct {
    const char* what;
    std::string text;
    Units units;
  } cases[] = {
      {"ASCII", "ab", {{"a", 1}, {"b", 1}}},
      {"a letter and a wide character", "\xc3\xa9" + kWide, {{"\xc3\xa9", 1}, {kWide, 2}}},
      {"bytes that form no character", "\xc3(\x80", {{"\xc3", 1}, {"(", 1}, {"\x80", 1}}},
      {"a control encoded in UTF-8", "\xc2\x9b", {{"\xc2\x9b", 1}}},
      {"a combining mark joins a letter", "e" + kAcute + "x", {{"e" + kAcute, 1}, {"x", 1}}},
      {"several marks", "e" + kAcute + kAcute, {{"e" + kAcute + kAcute, 1}}},
      {"a mark joins a wide character", kWide + kAcute, {{kWide + kAcute, 2}}},
      {"a variation selector", kHeart + kEmoji, {{kHeart + kEmoji, 1}}},
      {"a mark joins a byte shown as its glyph", "\x80" + kAcute, {{"\x80" + kAcute, 1}}},
      {"a mark with nothing before it", kAcute + "a", {{kAcute, 1}, {"a", 1}}},
      {"half a mark joins nothing", "e\xcc", {{"e", 1}, {"\xcc", 1}}},
  };
  for (const auto& c : cases) EXPECT_EQ(unitsOf(kUtf8, c.text), c.units) << c.what;
}

// A character that the display cannot show, or that shows nothing on its own, takes one cell
// of its own, shown as the placeholder: none hides, none shows as the glyphs of its bytes, and
// none joins the character before it; a combining mark still joins it.
TEST(CharacterSet, NoCharacterHides) {
  const struct {
    const char* what;
    std::string character;
  } cases[] = {
      {"unknown to the width function", "\xf0\x9f\xab\xa8"},  // U+1FAE8
      {"a C1 control", "\xc2\x85"},                           // U+0085
      {"the line separator", "\xe2\x80\xa8"},                 // U+2028
      {"the paragraph separator", "\xe2\x80\xa9"},            // U+2029
      {"a zero width space", "\xe2\x80\x8b"},                 // U+200B
      {"a left-to-right mark", "\xe2\x80\x8e"},               // U+200E
      {"a right-to-left override", "\xe2\x80\xae"},           // U+202E
      {"a word joiner", "\xe2\x81\xa0"},                      // U+2060
      {"a byte order mark", "\xef\xbb\xbf"},                  // U+FEFF
      {"a soft hyphen", "\xc2\xad"},                          // U+00AD
      {"a tag", "\xf3\xa0\x80\x81"},                          // U+E0001
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(unitsOf(kUtf8, "GAME" + c.character + ".VZ"), (Units{{"G", 1},
                                                                   {"A", 1},
                                                                   {"M", 1},
                                                                   {"E", 1},
                                                                   {c.character, 1},
                                                                   {".", 1},
                                                                   {"V", 1},
                                                                   {"Z", 1}}));
    std::string glyph;
    kUtf8.appendGlyph(glyph, c.character);
    EXPECT_EQ(glyph, kPlaceholder);
    EXPECT_FALSE(kUtf8.joinsBefore(c.character));
    EXPECT_EQ(unitsOf(kUtf8, c.character + kAcute), (Units{{c.character + kAcute, 1}}));
    glyph.clear();
    kUtf8.appendGlyph(glyph, c.character + kAcute);
    EXPECT_EQ(glyph, kPlaceholder + kAcute);
  }
}

TEST(CharacterSet, EveryByteAUnitWhereUtf8IsNotDecoded) {
  const std::string text = "e" + kAcute + kWide;
  const Units bytes = {{"e", 1}, {"\xcc", 1}, {"\x81", 1}, {"\xe4", 1}, {"\xb8", 1}, {"\xad", 1}};
  EXPECT_EQ(unitsOf(kUtf8.byBytes(), text), bytes);
  EXPECT_EQ(unitsOf(CharacterSet(), text), bytes);
}

TEST(CharacterSet, GlyphsColumnsAndStarts) {
  const struct {
    std::string unit;
    std::string glyph;
  } glyphs[] = {
      {"a", "a"},
      {"\x80", "\xc3\x87"},                    // Ç
      {"e" + kAcute, "e" + kAcute},            // as it is
      {"\x80" + kAcute, "\xc3\x87" + kAcute},  // the glyph, then the mark
      {kAcute, " " + kAcute},                  // on a blank of its own
  };
  for (const auto& g : glyphs) {
    std::string out;
    kUtf8.appendGlyph(out, g.unit);
    EXPECT_EQ(out, g.glyph);
  }
  const std::string text = "Cafe" + kAcute + kWide + "!";
  EXPECT_EQ(kUtf8.columns(text), 4 + 2 + 1);
  EXPECT_EQ(kUtf8.unitStart(text, 4), 3u);  // inside the accent: the start of its letter
  EXPECT_EQ(kUtf8.unitStart(text, 5), 3u);
  EXPECT_EQ(kUtf8.unitStart(text, 6), 6u);
  EXPECT_EQ(kUtf8.unitStart(text, text.size()), text.size());
}

}  // namespace
}  // namespace kelpra
