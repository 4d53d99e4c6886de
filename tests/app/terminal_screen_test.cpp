// The program and the console on a pseudo-terminal, the screen read back through a terminal
// emulator.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/dialogue_texts.h"
#include "tests/support/key_bytes.h"
#include "tests/support/program_image.h"
#include "tests/support/program_run.h"
#include "tests/support/pty_screen.h"
#include "tests/support/test_files.h"

namespace kelpra {
namespace {

using test::answerKeyWait;
using test::kFirstPrompt;
using test::kGreeting;
using test::kKeyWait;
using test::kSecondPrompt;
using test::PtyOptions;
using test::PtyScreen;
using test::readFile;
using test::sameSettings;
using test::smallImage;
using test::TempDir;
using test::writeFile;
using namespace test::keys::terminal;
using test::keys::typed;
namespace redirected = test::keys::redirected;

class TerminalTest : public ::testing::Test {
 protected:
  TempDir dir_;
};

// True when 30 lines printed on the terminal after the end scroll the whole screen, the
// last row included: the scroll region was reset.
bool scrollsTheWholeScreen(PtyScreen& screen) {
  std::string lines;
  for (int i = 1; i <= 30; ++i) lines += "line " + std::to_string(i) + (i < 30 ? "\n" : "");
  screen.print(lines);
  const std::string top = "line " + std::to_string(31 - screen.rows());
  return screen.waitUntil(
      [&] { return screen.row(screen.rows()) == "line 30" && screen.row(1) == top; });
}

TEST_F(TerminalTest, TheConversionScreenLineByLine) {
  writeFile(dir_ / "GAME.VZ", smallImage());
  PtyScreen screen(test::kelpraBinary(), dir_.path());
  ASSERT_TRUE(screen.waitForText(kFirstPrompt));
  screen.type("GAME.VZ\r");
  ASSERT_TRUE(screen.waitForText(kSecondPrompt));
  screen.type("GAME.BAS\r");
  EXPECT_EQ(screen.waitForExit(), 0);
  const std::string expected[] = {kGreeting,
                                  "",
                                  "",
                                  std::string(kFirstPrompt) + "GAME.VZ",
                                  "",
                                  "",
                                  std::string(kSecondPrompt) + "GAME.BAS",
                                  "",
                                  "",
                                  "",
                                  "",
                                  "Converting .VZ file to .BAS file",
                                  ""};
  for (int row = 1; row <= 13; ++row) EXPECT_EQ(screen.row(row), expected[row - 1]) << row;
  EXPECT_EQ(screen.cursor(), std::make_pair(13, 1));
  EXPECT_TRUE(sameSettings(screen.settings(), screen.settingsBefore()));
  EXPECT_EQ(readFile(dir_ / "GAME.BAS").size(), 85u + 18u);
}

TEST_F(TerminalTest, TheRejectionScreenWithItsBells) {
  PtyScreen screen(test::kelpraBinary(), dir_.path());
  ASSERT_TRUE(screen.waitForText(kFirstPrompt));
  // The name runs to column 46; bells take no column, so the message still shares its row.
  const std::string name = std::string(43, 'n') + ".vz";
  screen.type(name + "\rout.bas\r");
  EXPECT_EQ(screen.waitForExit(), 1);
  EXPECT_EQ(screen.row(8), "");
  EXPECT_EQ(screen.row(9), "");
  EXPECT_EQ(screen.row(10), name + " IS NOT a .VZ basic format file!!!");
  EXPECT_EQ(screen.bells(), 3);
}

TEST_F(TerminalTest, TheFailureScreenAndTheKeyWait) {
  PtyScreen screen(test::kelpraBinary(), dir_.path());
  ASSERT_TRUE(screen.waitForText(kFirstPrompt));
  screen.type("missing/GAME.VZ\rGAME.BAS\r");
  ASSERT_TRUE(screen.waitForText(kKeyWait));
  EXPECT_EQ(screen.row(8), "");
  EXPECT_EQ(screen.row(9).substr(0, 45), "Path not found in module KELPRA   at address ");
  EXPECT_EQ(screen.row(10), "");
  EXPECT_EQ(screen.row(11), kKeyWait);
  ASSERT_TRUE(screen.waitForKeyRead()) << describe(screen);
  screen.type(kLeft);  // a key with a sequence of its own counts once
  EXPECT_EQ(screen.waitForExit(), 2);
  EXPECT_EQ(screen.cursor(), std::make_pair(12, 1));
  EXPECT_TRUE(sameSettings(screen.settings(), screen.settingsBefore()));
}

TEST_F(TerminalTest, KeysTypedDuringThePauseDoNotAnswerTheKeyWait) {
  PtyScreen screen(test::kelpraBinary(), dir_.path());
  ASSERT_TRUE(screen.waitForText(kFirstPrompt));
  screen.type("missing/GAME.VZ\rGAME.BAS\rxyz");
  ASSERT_TRUE(screen.waitForText(kKeyWait));
  ASSERT_TRUE(screen.waitForKeyRead()) << describe(screen);
  EXPECT_EQ(screen.waitForExit(300), -1);  // still waiting
  screen.type("k");
  EXPECT_EQ(screen.waitForExit(), 2);
}

TEST_F(TerminalTest, TheBreakScreen) {
  PtyScreen screen(test::kelpraBinary(), dir_.path());
  ASSERT_TRUE(screen.waitForText(kFirstPrompt));
  screen.type("AB");
  ASSERT_TRUE(screen.waitForText("? AB"));
  screen.type(kCtrlC);
  ASSERT_TRUE(screen.waitForText(kKeyWait));
  EXPECT_EQ(screen.row(4), std::string(kFirstPrompt) + "AB*Break*");
  EXPECT_EQ(screen.row(5), kKeyWait);
  ASSERT_TRUE(screen.waitForKeyRead()) << describe(screen);
  screen.type(kCtrlC);  // any key counts, Ctrl-C included
  EXPECT_EQ(screen.waitForExit(), 130);
}

TEST_F(TerminalTest, CtrlCTypedBeforeAPromptEndsTheRunThere) {
  PtyScreen screen(test::kelpraBinary(), dir_.path());
  ASSERT_TRUE(screen.waitForText(kFirstPrompt));
  screen.type(typed("GAME.VZ", kEnter, kCtrlC, "typed later"));
  ASSERT_TRUE(screen.waitForText(kKeyWait));
  EXPECT_EQ(screen.row(7), std::string(kSecondPrompt) + "*Break*");
  ASSERT_TRUE(screen.waitForKeyRead()) << describe(screen);
  screen.type(" ");
  EXPECT_EQ(screen.waitForExit(), 130);
  EXPECT_FALSE(test::fileExists(dir_ / "GAME.VZ"));
}

TEST_F(TerminalTest, CtrlCTypedDuringTheConversionDoesNotStopIt) {
  writeFile(dir_ / "GAME.VZ", smallImage());
  PtyScreen screen(test::kelpraBinary(), dir_.path());
  ASSERT_TRUE(screen.waitForText(kFirstPrompt));
  screen.type(typed("GAME.VZ", kEnter, "GAME.BAS", kEnter, kCtrlC));
  EXPECT_EQ(screen.waitForExit(), 0);
  EXPECT_EQ(readFile(dir_ / "GAME.BAS").size(), 85u + 18u);
  EXPECT_TRUE(sameSettings(screen.settings(), screen.settingsBefore()));
}

// Every signal that ends the run at a prompt puts the terminal back, moves to a fresh line
// for the shell's words and ends the process by the same signal; the files stay as they were.
TEST_F(TerminalTest, EverySignalThatEndsTheRunRestoresTheTerminal) {
  std::vector<int> signals = {SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGABRT};
#if !KELPRA_SANITIZED
  // Under the sanitizers a crash is theirs to report, and the program leaves it to them.
  signals.insert(signals.end(), {SIGSEGV, SIGBUS, SIGFPE, SIGILL});
#endif
  for (const int signal : signals) {
    SCOPED_TRACE(strsignal(signal));
    writeFile(dir_ / "OLD.BAS", "old");
    PtyScreen screen(test::kelpraBinary(), dir_.path());
    ASSERT_TRUE(screen.waitForText(kFirstPrompt));
    screen.type("GAME.VZ\rOLD");
    ASSERT_TRUE(screen.waitForText("? OLD"));
    EXPECT_FALSE(sameSettings(screen.settings(), screen.settingsBefore()));
    screen.sendSignal(signal);
    EXPECT_EQ(screen.waitForExit(), -1);
    EXPECT_EQ(screen.endSignal(), signal);
    EXPECT_TRUE(sameSettings(screen.settings(), screen.settingsBefore()));
    EXPECT_EQ(screen.row(7), std::string(kSecondPrompt) + "OLD");
    EXPECT_EQ(screen.cursor(), std::make_pair(8, 1));
    EXPECT_TRUE(screen.cursorVisible());
    EXPECT_TRUE(scrollsTheWholeScreen(screen));
    EXPECT_EQ(readFile(dir_ / "OLD.BAS"), "old");
  }
}

TEST_F(TerminalTest, KeyboardAtTheTerminalWithTheOutputRedirected) {
  writeFile(dir_ / "GAME.VZ", smallImage());
  const std::string transcript = dir_ / "transcript";
  PtyScreen screen(test::kelpraBinary(), dir_.path(), PtyOptions{24, 80, {"", transcript}});
  // The prompts go into the output only: the display shows the replies as they are typed.
  ASSERT_TRUE(screen.waitForKeyRead()) << describe(screen);
  screen.type("GAME.VZ");
  ASSERT_TRUE(screen.waitForText("GAME.VZ"));
  EXPECT_EQ(screen.row(1), "GAME.VZ");
  screen.type("\rGAME.BAS\r");
  EXPECT_EQ(screen.waitForExit(), 0);
  EXPECT_EQ(screen.row(2), "GAME.BAS");
  EXPECT_EQ(readFile(transcript),
            std::string(kGreeting) + "\r\n\r\n\r\n" + kFirstPrompt + "GAME.VZ\r\n\r\n\r\n" +
                kSecondPrompt + "GAME.BAS\r\n\r\n\r\n\r\n\r\nConverting .VZ file to .BAS file\r\n");
  EXPECT_TRUE(sameSettings(screen.settings(), screen.settingsBefore()));
}

TEST_F(TerminalTest, InputRedirectedWithTheOutputAtTheTerminal) {
  writeFile(dir_ / "GAME.VZ", smallImage());
  writeFile(dir_ / "replies",
            typed("GAME.VZ\r\nGA", redirected::kBackspace, redirected::kBackspace, "GAME.BAS\r\n"));
  PtyScreen screen(test::kelpraBinary(), dir_.path(), PtyOptions{24, 80, {dir_ / "replies", ""}});
  EXPECT_EQ(screen.waitForExit(), 0);
  EXPECT_EQ(screen.row(1), kGreeting);
  EXPECT_EQ(screen.row(4), std::string(kFirstPrompt) + "GAME.VZ");
  EXPECT_EQ(screen.row(7), std::string(kSecondPrompt) + "GAME.BAS");
  EXPECT_EQ(screen.row(12), "Converting .VZ file to .BAS file");
  // No key wait: the run was not interactive, even after a failure.
  writeFile(dir_ / "failing", "GAME.VZ\r\nmissing/GAME.BAS\r\n");
  PtyScreen failing(test::kelpraBinary(), dir_.path(), PtyOptions{24, 80, {dir_ / "failing", ""}});
  EXPECT_EQ(failing.waitForExit(), 2);
  EXPECT_EQ(failing.row(9).substr(0, 14), "Path not found");
  EXPECT_EQ(failing.row(11), "");
}

// Enter typed before the program starts, while the terminal still turns it into a line feed,
// still ends the reply.
TEST_F(TerminalTest, KeysTypedBeforeTheStartKeepTheirEnter) {
  writeFile(dir_ / "GAME.VZ", smallImage());
  PtyOptions options;
  options.typedAhead = "GAME.VZ\rGAME.BAS\r";
  PtyScreen screen(test::kelpraBinary(), dir_.path(), options);
  EXPECT_EQ(screen.waitForExit(), 0);
  EXPECT_EQ(screen.row(4), std::string(kFirstPrompt) + "GAME.VZ");
  EXPECT_EQ(screen.row(7), std::string(kSecondPrompt) + "GAME.BAS");
  EXPECT_EQ(readFile(dir_ / "GAME.BAS").size(), 85u + 18u);
  EXPECT_TRUE(sameSettings(screen.settings(), screen.settingsBefore()));
}

// After each of the three ends the terminal is as it was found and scrolls whole; during the
// key wait the cursor is hidden.
TEST_F(TerminalTest, TheThreeEndsLeaveTheTerminalAsItWasFound) {
  writeFile(dir_ / "GAME.VZ", smallImage());
  const struct {
    const char* what;
    std::string keys;
    bool keyWait;
    int status;
  } ends[] = {
      {"normal", "GAME.VZ\rGAME.BAS\r", false, 0},
      {"failure", "GAME.VZ\rmissing/GAME.BAS\r", true, 2},
      {"break", typed("GAME.VZ\rGA", kCtrlC), true, 130},
  };
  for (const auto& end : ends) {
    SCOPED_TRACE(end.what);
    PtyScreen screen(test::kelpraBinary(), dir_.path());
    ASSERT_TRUE(screen.waitForText(kFirstPrompt)) << describe(screen);
    screen.type(end.keys);
    if (end.keyWait) {
      ASSERT_TRUE(screen.waitForText(kKeyWait)) << describe(screen);
      ASSERT_TRUE(screen.waitForKeyRead()) << describe(screen);
      EXPECT_FALSE(screen.cursorVisible()) << describe(screen);
      EXPECT_EQ(answerKeyWait(screen), end.status) << describe(screen);
    } else {
      EXPECT_EQ(screen.waitForExit(), end.status) << describe(screen);
    }
    EXPECT_TRUE(sameSettings(screen.settings(), screen.settingsBefore()));
    EXPECT_TRUE(screen.cursorVisible()) << describe(screen);
    EXPECT_TRUE(scrollsTheWholeScreen(screen)) << describe(screen);
  }
}

// With both channels redirected no terminal is touched: nothing is written to it, the keys
// typed on it stay unread, and the width is 80 whatever the terminal's.
TEST_F(TerminalTest, BothChannelsRedirectedLeaveTheTerminalAlone) {
  writeFile(dir_ / "replies", "short.vz\r\nout.bas\r\n");
  PtyOptions options{24, 40, {dir_ / "replies", dir_ / "transcript"}};
  options.typedAhead = "xyz\r";
  PtyScreen screen(test::kelpraBinary(), dir_.path(), options);
  EXPECT_EQ(screen.waitForExit(), 1);
  // The terminal's own echo of the keys typed ahead, and nothing else.
  EXPECT_EQ(screen.written(), "xyz\r\n");
  EXPECT_EQ(screen.unread(), 4);
  EXPECT_NE(readFile(dir_ / "transcript").find("\a\a\ashort.vz IS NOT a .VZ basic format file"),
            std::string::npos);
  EXPECT_TRUE(sameSettings(screen.settings(), screen.settingsBefore()));
}

// With the input from a stalled pipe, Ctrl-C at the keyboard is the interrupt key at a
// prompt, whether or not the output is redirected too.
TEST_F(TerminalTest, CtrlCAtTheKeyboardWhileTheInputIsRedirected) {
  const std::string fifo = dir_ / "keys";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Held open for writing and never written: the program's reads wait.
  const int writer = ::open(fifo.c_str(), O_RDWR);
  ASSERT_GE(writer, 0);
  for (const bool outputRedirected : {false, true}) {
    SCOPED_TRACE(outputRedirected ? "output redirected" : "output at the terminal");
    const std::string transcript = dir_ / "transcript";
    PtyScreen screen(test::kelpraBinary(), dir_.path(),
                     PtyOptions{24, 80, {fifo, outputRedirected ? transcript : ""}});
    const auto prompted = [&] {
      return outputRedirected ? test::fileExists(transcript) &&
                                    readFile(transcript).find(kFirstPrompt) != std::string::npos
                              : screen.row(4) == std::string(kFirstPrompt).substr(0, 28);
    };
    ASSERT_TRUE(screen.waitUntil(prompted));
    screen.type(kCtrlC);
    EXPECT_EQ(screen.waitForExit(), 130);
    if (outputRedirected) {
      const std::string text = readFile(transcript);
      EXPECT_EQ(text.substr(text.size() - 9), "? *Break*");
    } else {
      EXPECT_EQ(screen.row(4), std::string(kFirstPrompt) + "*Break*");
      // Nobody answers a key wait here: the shell's words start on a line of their own.
      EXPECT_EQ(screen.cursor(), std::make_pair(5, 1));
    }
    EXPECT_TRUE(sameSettings(screen.settings(), screen.settingsBefore()));
  }
  ::close(writer);
}

TEST_F(TerminalTest, ABreakFromARedirectedInputEndsOnALineOfItsOwn) {
  writeFile(dir_ / "replies", typed("ab", redirected::kBreak));
  PtyScreen screen(test::kelpraBinary(), dir_.path(), PtyOptions{24, 80, {dir_ / "replies", ""}});
  EXPECT_EQ(screen.waitForExit(), 130);
  EXPECT_EQ(screen.row(4), std::string(kFirstPrompt) + "ab*Break*");
  EXPECT_EQ(screen.cursor(), std::make_pair(5, 1));
}

}  // namespace
}  // namespace kelpra
