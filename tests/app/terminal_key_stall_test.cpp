// Keys that a held-up run reads together, a storm of new window sizes while Esc waits, and
// sequences cut short: typed letters stay typed letters, and no byte is lost.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/dialogue_texts.h"
#include "tests/support/key_bytes.h"
#include "tests/support/program_image.h"
#include "tests/support/program_run.h"
#include "tests/support/pty_screen.h"
#include "tests/support/screen_layout.h"
#include "tests/support/test_files.h"

namespace kelpra {
namespace {

using test::describe;
using test::kConverted;
using test::kFirstPrompt;
using test::kSecondPrompt;
using test::PtyScreen;
using test::readFile;
using test::sameSettings;
using test::TempDir;
using test::writeFile;
using namespace test::keys::terminal;
using test::keys::typed;

const std::string kDriver = KELPRA_CONSOLE_DRIVER;

// The run at the output question, with the name of a precious file typed.
class AtTheOutputQuestion : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    writeFile(dir_ / "GAME.VZ", test::smallImage());
    writeFile(dir_ / "PRECIOUS.BAS", "precious");
    screen_ = std::make_unique<PtyScreen>(test::kelpraBinary(), dir_.path());
    ASSERT_TRUE(screen_->waitForText(kFirstPrompt));
    screen_->type("GAME.VZ\r");
    ASSERT_TRUE(screen_->waitForText(kSecondPrompt));
    screen_->type("PRECIOUS.BAS");
    ASSERT_TRUE(screen_->waitForText(kSecondPrompt + "PRECIOUS.BAS")) << describe(*screen_);
    ASSERT_TRUE(screen_->waitForKeyRead());
  }
  // The run converted into the file of the name, and left the precious one alone.
  void expectConvertedInto(const std::string& name) {
    EXPECT_EQ(screen_->waitForExit(), 0) << describe(*screen_);
    EXPECT_EQ(readFile(dir_ / "PRECIOUS.BAS"), "precious");
    ASSERT_TRUE(test::fileExists(dir_ / name)) << describe(*screen_);
    EXPECT_EQ(readFile(dir_ / name), kConverted);
    EXPECT_TRUE(sameSettings(screen_->settings(), screen_->settingsBefore()));
  }
  TempDir dir_;
  std::unique_ptr<PtyScreen> screen_;
};

// Stopped while Esc and a new name are typed key by key, the run reads them all together once
// it goes on: Esc clears the name, and the new name keeps every letter, "O" and what follows
// it included, and a bracket with what follows it that no key's sequence has.
TEST_P(AtTheOutputQuestion, EscAndANameTypedWhileTheRunIsHeldUp) {
  const std::string name = GetParam();
  ASSERT_TRUE(screen_->stop());
  screen_->type(kEsc);
  for (const char c : name) screen_->type(std::string(1, c));
  screen_->type(kEnter);
  ASSERT_TRUE(screen_->resume());
  expectConvertedInto(name);
}

INSTANTIATE_TEST_SUITE_P(Names, AtTheOutputQuestion,
                         ::testing::Values("ODYSSEY.BAS", "ORDERS.BAS", "OFFICE.BAS", "OPTIONS.BAS",
                                           "OSCAR.BAS", "OHIO.BAS", "O1.BAS", "[1] GAME.BAS",
                                           "[Game].BAS", "[a].BAS"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           return "Name" + std::to_string(info.index);
                         });

// A new window size every 10 ms while Esc waits for the rest of a sequence: the wait still
// runs out, the reply is cleared, and the name typed next is the name.
TEST(TerminalKeyStall, AStormOfResizesDoesNotHoldEscBack) {
  TempDir dir;
  writeFile(dir / "GAME.VZ", test::smallImage());
  writeFile(dir / "GAME.BAS", "precious");
  PtyScreen screen(test::kelpraBinary(), dir.path());
  ASSERT_TRUE(screen.waitForText(kFirstPrompt));
  screen.type("GAME.VZ\rGAME.BAS");
  ASSERT_TRUE(screen.waitForText(kSecondPrompt + "GAME.BAS")) << describe(screen);
  screen.type(kEsc);
  // Signals until the screen shows the reply cleared; the Esc alone would never clear it
  // while the signals held its wait open.
  const auto cleared = [&] { return screen.row(7) + " " == kSecondPrompt; };
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!cleared() && std::chrono::steady_clock::now() < until) {
    screen.sendSignal(SIGWINCH);
    screen.settle(10);
  }
  ASSERT_TRUE(cleared()) << describe(screen);
  for (int i = 0; i < 10; ++i) {
    screen.sendSignal(SIGWINCH);
    screen.settle(10);
  }
  screen.type("[D.BAS\r");
  EXPECT_EQ(screen.waitForExit(), 0) << describe(screen);
  EXPECT_EQ(readFile(dir / "GAME.BAS"), "precious");
  EXPECT_EQ(readFile(dir / "[D.BAS"), kConverted);
}

// The values that the driver's run used so far, one a line.
std::vector<std::string> values(const TempDir& dir) {
  std::vector<std::string> lines;
  std::istringstream text(test::fileExists(dir / "values") ? readFile(dir / "values") : "");
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  return lines;
}

// A sequence cut short by a byte that cannot continue it, all arriving together: Esc clears
// the reply, the bytes after it are typed, and the cutting byte acts as itself.
TEST(TerminalKeyStall, ACutSequenceGivesBackItsBytes) {
  const struct {
    const char* what;
    std::string keys;
    // The value used, or none where the run breaks off.
    std::string value;
    int status;
  } cases[] = {
      {"Enter", "\x1b[\r", "[", 0},
      {"DEL", "\x1b[\x7fx\r", "x", 0},
      {"Tab", "\x1b[\tx\r", "[       x", 0},
      {"a character", "\x1b[\xc3\xa9\r", "[\xc3\xa9", 0},
      {"[[ and Enter", "\x1b[[\r", "[[", 0},
      {"[[ and Ctrl-C", "\x1b[[\x03", "", 3},
      {"Esc O and a name", "\x1bODYSSEY\r", "ODYSSEY", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    PtyScreen screen(kDriver, dir.path());
    ASSERT_TRUE(screen.waitForText("Reply? "));
    screen.type("old");
    ASSERT_TRUE(screen.waitForText("Reply? old"));
    screen.type(c.keys);
    if (c.status == 0) {
      ASSERT_TRUE(screen.waitUntil([&] { return values(dir).size() == 1; })) << describe(screen);
      EXPECT_EQ(values(dir).front(), c.value);
      screen.type("quit\r");
    } else {
      EXPECT_TRUE(screen.waitForText("Reply? [[*Break*")) << describe(screen);
    }
    EXPECT_EQ(screen.waitForExit(), c.status) << describe(screen);
  }
}

}  // namespace
}  // namespace kelpra
