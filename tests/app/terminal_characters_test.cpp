// Characters on a UTF-8 terminal: a character of width 0 joins the one before it, and a name
// looks the same in the echo of the reply as in the lines that show it later, whatever its
// keys came from.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/key_bytes.h"
#include "tests/support/program_run.h"
#include "tests/support/pty_screen.h"
#include "tests/support/screen_layout.h"
#include "tests/support/test_files.h"

namespace kelpra {
namespace {

using test::describe;
using test::PtyOptions;
using test::PtyScreen;
using test::readFile;
using test::TempDir;
using test::writeFile;
using namespace test::keys::terminal;
using test::keys::typed;
namespace redirected = test::keys::redirected;

const std::string kDriver = KELPRA_CONSOLE_DRIVER;

const std::string kAcute = "\xcc\x81";      // U+0301, a combining acute accent
const std::string kHeart = "\xe2\x9d\xa4";  // U+2764
const std::string kEmoji = "\xef\xb8\x8f";  // U+FE0F, the variation selector for emoji

// The values that the driver's run used so far, one a line.
std::vector<std::string> values(const TempDir& dir) {
  std::vector<std::string> lines;
  std::istringstream text(test::fileExists(dir / "values") ? readFile(dir / "values") : "");
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  return lines;
}

struct JoinCase {
  const char* what;
  std::string keys;
  // What the screen shows of the reply and where the cursor stands on it, in cells after
  // the prompt; the reply that the run then uses.
  std::string shown;
  int cursorCell;
  std::string reply;
};

// Typed at the terminal, a character of width 0 is shown in the cell of the character before
// it, and moved over and deleted with it.
TEST(TerminalCharacters, ACharacterOfWidthZeroJoinsTheOneBeforeIt) {
  const JoinCase cases[] = {
      {"a combining accent", "Cafe" + kAcute, "Cafe" + kAcute, 4, "Cafe" + kAcute},
      {"deleted with its letter", typed("Cafe", kAcute, kBackspace), "Caf", 3, "Caf"},
      {"moved over with its letter", typed("Cafe", kAcute, "!", kLeft, kLeft),
       "Cafe" + kAcute + "!", 3, "Cafe" + kAcute + "!"},
      {"deleted under the cursor", typed("Cafe", kAcute, "!", kLeft, kLeft, kDelete), "Caf!", 3,
       "Caf!"},
      {"overwritten whole", typed("Cafe", kAcute, "!", kLeft, kLeft, "E"), "CafE!", 4, "CafE!"},
      {"a variation selector", typed(kHeart, kEmoji, "x", kLeft), kHeart + kEmoji + "x", 1,
       kHeart + kEmoji + "x"},
      {"a heart deleted whole", typed(kHeart, kEmoji, "x", kHome, kDelete), "x", 0, "x"},
      {"a letter and its accent typed over a reply", typed("xyz", kHome, "e", kAcute),
       "e" + kAcute + "yz", 1, "e" + kAcute + "yz"},
      {"a heart and its selector typed over a reply", typed("ab.VZ", kHome, kHeart, kEmoji),
       kHeart + kEmoji + "b.VZ", 1, kHeart + kEmoji + "b.VZ"},
      {"a mark with nothing before it stands on a blank", typed(kAcute, "a", kLeft),
       " " + kAcute + "a", 1, kAcute + "a"},
      {"and goes whole", typed(kAcute, "a", kHome, kDelete), "a", 0, "a"},
  };
  for (const JoinCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    PtyScreen screen(kDriver, dir.path());
    ASSERT_TRUE(screen.waitForText("Reply? "));
    screen.type(c.keys);
    EXPECT_TRUE(screen.waitUntil([&] {
      return screen.row(1) == "Reply? " + c.shown &&
             screen.cursor() == std::make_pair(1, 8 + c.cursorCell);
    })) << describe(screen);
    screen.type("\r");
    ASSERT_TRUE(screen.waitUntil([&] { return values(dir).size() == 1; }));
    EXPECT_EQ(values(dir).front(), c.reply);
    screen.type("quit\r");
    EXPECT_EQ(screen.waitForExit(), 0);
  }
}

// A character that the terminal cannot show, or that shows nothing on its own, is shown as
// one placeholder and edited as one character: the screen never reads as another name.
TEST(TerminalCharacters, NoCharacterHides) {
  const std::string placeholder = "\xef\xbf\xbd";
  const std::string unknown = "\xf0\x9f\xab\xa8";  // U+1FAE8, which the C library does not know
  const std::string glyphsOfItsBytes = "\xe2\x89\xa1\xc6\x92\xc2\xbd\xc2\xbf";  // ≡ƒ½¿
  const JoinCase cases[] = {
      {"a zero width space", "GAME\xe2\x80\x8b.VZ", "GAME" + placeholder + ".VZ", 8,
       "GAME\xe2\x80\x8b.VZ"},
      {"a left-to-right mark", "GAME\xe2\x80\x8e.VZ", "GAME" + placeholder + ".VZ", 8,
       "GAME\xe2\x80\x8e.VZ"},
      {"a word joiner", "GAME\xe2\x81\xa0.VZ", "GAME" + placeholder + ".VZ", 8,
       "GAME\xe2\x81\xa0.VZ"},
      {"a byte order mark", "\xef\xbb\xbfGAME.VZ", placeholder + "GAME.VZ", 8,
       "\xef\xbb\xbfGAME.VZ"},
      {"a C1 control", "GAME\xc2\x85.VZ", "GAME" + placeholder + ".VZ", 8, "GAME\xc2\x85.VZ"},
      {"the line separator", "GAME\xe2\x80\xa8.VZ", "GAME" + placeholder + ".VZ", 8,
       "GAME\xe2\x80\xa8.VZ"},
      {"a character the C library does not know", "GAME" + unknown + ".VZ",
       "GAME" + placeholder + ".VZ", 8, "GAME" + unknown + ".VZ"},
      {"moved over and overwritten as one",
       typed("GAME", unknown, ".VZ", kLeft, kLeft, kLeft, kLeft, "x"), "GAMEx.VZ", 5, "GAMEx.VZ"},
      {"deleted as one", typed("GAME\xe2\x80\x8b.VZ", kLeft, kLeft, kLeft, kBackspace), "GAME.VZ",
       4, "GAME.VZ"},
      {"the glyphs of its bytes typed look like themselves", glyphsOfItsBytes, glyphsOfItsBytes, 4,
       glyphsOfItsBytes},
  };
  for (const JoinCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    PtyScreen screen(kDriver, dir.path());
    ASSERT_TRUE(screen.waitForText("Reply? "));
    screen.type(c.keys);
    EXPECT_TRUE(screen.waitUntil([&] {
      return screen.row(1) == "Reply? " + c.shown &&
             screen.cursor() == std::make_pair(1, 8 + c.cursorCell);
    })) << describe(screen);
    screen.type("\r");
    ASSERT_TRUE(screen.waitUntil([&] { return values(dir).size() == 1; }));
    EXPECT_EQ(values(dir).front(), c.reply);
    screen.type("quit\r");
    EXPECT_EQ(screen.waitForExit(), 0);
  }
}

struct NameCase {
  const char* what;
  // The keys of the input name, typed at the terminal or from a redirected input.
  std::string keys;
  bool redirectedInput;
  // How the name looks on the screen.
  std::string looks;
};

// The echo of a name and the rejection line that shows it later look the same: valid UTF-8
// as its characters, bytes that form none as their code page 437 glyphs. A redirected input
// edits byte by byte, and the echo shows what those bytes make.
TEST(TerminalCharacters, ANameLooksTheSameInItsEchoAndLater) {
  const NameCase cases[] = {
      {"typed", "caf\xc3\xa9.VZ", false, "caf\xc3\xa9.VZ"},
      {"redirected", "caf\xc3\xa9.VZ", true, "caf\xc3\xa9.VZ"},
      {"redirected, a combining accent", "cafe" + kAcute + ".VZ", true, "cafe" + kAcute + ".VZ"},
      {"redirected, a byte of Latin-1", "caf\xe9.VZ", true, "caf\xce\x98.VZ"},
      {"redirected, half a character deleted", typed("caf\xc3\xa9", redirected::kBackspace, ".VZ"),
       true, "caf\xe2\x94\x9c.VZ"},
      {"typed, a zero width space", "GAME\xe2\x80\x8b.VZ", false, "GAME\xef\xbf\xbd.VZ"},
      {"redirected, a zero width space", "GAME\xe2\x80\x8b.VZ", true, "GAME\xef\xbf\xbd.VZ"},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    PtyOptions options;
    if (c.redirectedInput) {
      writeFile(dir / "replies", c.keys + "\r\nout.bas\r\n");
      options.redirection.input = dir / "replies";
    }
    PtyScreen screen(test::kelpraBinary(), dir.path(), options);
    if (!c.redirectedInput) {
      ASSERT_TRUE(screen.waitForText("convert? "));
      screen.type(c.keys + "\rout.bas\r");
    }
    EXPECT_EQ(screen.waitForExit(), 1) << describe(screen);
    EXPECT_EQ(screen.row(4), "Name of .VZ file to convert? " + c.looks);
    EXPECT_EQ(screen.row(10), c.looks + " IS NOT a .VZ basic format file!!!");
  }
}

}  // namespace
}  // namespace kelpra
