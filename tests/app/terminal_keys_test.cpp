// Keys at a terminal with real pauses between them, as a person types: what follows Esc counts
// as typed unless it arrives together with it, no key's sequence ends a reply, and Ctrl-J
// ends one that holds something.
#include <gtest/gtest.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/key_bytes.h"
#include "tests/support/program_image.h"
#include "tests/support/program_run.h"
#include "tests/support/pty_screen.h"
#include "tests/support/test_files.h"

namespace kelpra {
namespace {

using test::PtyScreen;
using test::readFile;
using test::TempDir;
using test::writeFile;
using namespace test::keys::terminal;
using test::keys::typed;

const std::string kDriver = KELPRA_CONSOLE_DRIVER;

// Types the keys one by one, the pause before each.
void typeSlowly(PtyScreen& screen, const std::vector<std::string>& keys, int milliseconds) {
  for (const std::string& key : keys) {
    ::usleep(static_cast<useconds_t>(milliseconds) * 1000);
    screen.type(key);
  }
}

std::vector<std::string> each(const std::string& text) {
  std::vector<std::string> keys;
  for (const char c : text) keys.emplace_back(1, c);
  return keys;
}

class TerminalKeysTest : public ::testing::Test {
 protected:
  void start() {
    screen_ = std::make_unique<PtyScreen>(kDriver, dir_.path());
    ASSERT_TRUE(screen_->waitForText("Reply? "));
  }
  // The values that the driver's run used so far, one a line.
  std::vector<std::string> values() const {
    std::vector<std::string> lines;
    std::istringstream text(test::fileExists(dir_ / "values") ? readFile(dir_ / "values") : "");
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
  }
  // Waits for the next value and gives it.
  std::string nextValue() {
    const std::size_t before = seen_;
    if (!screen_->waitUntil([&] { return values().size() > before; }, 5000)) return "(none)";
    return values()[seen_++];
  }
  TempDir dir_;
  std::unique_ptr<PtyScreen> screen_;
  std::size_t seen_ = 0;
};

// The bytes that terminals send after "ESC O" for keys (A to D, F, H, P to S) and for the
// keypad in its application mode (M, X, j to y): typed by a person after Esc, each is a letter
// of the name.
TEST_F(TerminalKeysTest, KeysTyped60MillisecondsAfterEscCountAsTyped) {
  start();
  for (const char letter : std::string("ABCDFHMPQRSXjmpuy")) {
    SCOPED_TRACE(std::string("O") + letter);
    screen_->type("old name");
    typeSlowly(*screen_, {std::string(kEsc), "O", std::string(1, letter)}, 60);
    screen_->type(kEnter);
    EXPECT_EQ(nextValue(), std::string("O") + letter);
  }
  screen_->type("quit\r");
  EXPECT_EQ(screen_->waitForExit(), 0);
}

TEST_F(TerminalKeysTest, ANameTypedAfterEscKeepsEveryLetterAtAnyPace) {
  start();
  for (const int pause : {60, 80, 140}) {
    SCOPED_TRACE(pause);
    screen_->type("NOTES.TXT");
    std::vector<std::string> keys = each("OMEGA.BAS");
    keys.insert(keys.begin(), std::string(kEsc));
    typeSlowly(*screen_, keys, pause);
    screen_->type(kEnter);
    EXPECT_EQ(nextValue(), "OMEGA.BAS");
  }
  screen_->type("quit\r");
  EXPECT_EQ(screen_->waitForExit(), 0);
}

// What arrives together is one key's sequence, as a terminal sends it; keypad Enter in its
// application form is no key, and the keypad is never switched to that form.
TEST_F(TerminalKeysTest, NoSequenceEndsAReply) {
  start();
  // Esc clears "ab"; "O" and "M" are typed; F3 and Shift-F1 do nothing.
  screen_->type("ab\x1bOMx");
  screen_->type(typed(kHome, "\x1b[13~", "\x1b[1;2P", kInsert, "d"));
  ASSERT_TRUE(screen_->waitForText("Reply? dOMx"));
  screen_->settle(100);
  EXPECT_TRUE(values().empty());
  screen_->type(kEnter);
  EXPECT_EQ(nextValue(), "dOMx");
  screen_->type("quit\r");
  EXPECT_EQ(screen_->waitForExit(), 0);
  // Neither the keypad (DECKPAM) nor the cursor keys (DECCKM) are put into application mode.
  EXPECT_EQ(screen_->written().find("\x1b="), std::string::npos);
  EXPECT_EQ(screen_->written().find("\x1b[?1h"), std::string::npos);
}

TEST_F(TerminalKeysTest, CtrlJEndsAReplyThatHoldsSomething) {
  start();
  screen_->type(kCtrlJ);
  screen_->settle(200);
  EXPECT_TRUE(values().empty());
  screen_->type(typed("abc", kCtrlJ));
  EXPECT_EQ(nextValue(), "abc");
  // Enter, then the line feed of a CR LF pair: one reply.
  screen_->type("de\r\nfg\r\n");
  EXPECT_EQ(nextValue(), "de");
  EXPECT_EQ(nextValue(), "fg");
  screen_->type("quit\n");
  EXPECT_EQ(screen_->waitForExit(), 0);
  EXPECT_EQ(values().size(), 4u);
}

// The run itself: at the output prompt a name, Esc and another name, typed at a person's pace;
// the file of the first name is left alone.
TEST(TerminalKeys, EscAndANewOutputNameLeaveTheFirstFileAlone) {
  TempDir dir;
  writeFile(dir / "GAME.VZ", test::smallImage());
  writeFile(dir / "NOTES.TXT", "notes");
  PtyScreen screen(test::kelpraBinary(), dir.path());
  ASSERT_TRUE(screen.waitForText("Name of .VZ file to convert? "));
  screen.type("GAME.VZ\r");
  ASSERT_TRUE(screen.waitForText("Name of .BAS output file? "));
  screen.type("NOTES.TXT");
  std::vector<std::string> keys = each("OMEGA.BAS");
  keys.insert(keys.begin(), std::string(kEsc));
  keys.push_back(std::string(kEnter));
  typeSlowly(screen, keys, 80);
  EXPECT_EQ(screen.waitForExit(), 0);
  EXPECT_EQ(readFile(dir / "NOTES.TXT"), "notes");
  EXPECT_EQ(readFile(dir / "OMEGA.BAS").size(), 85u + 18u);
}

}  // namespace
}  // namespace kelpra
