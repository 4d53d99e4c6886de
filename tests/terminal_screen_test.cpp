// The program and the console on a pseudo-terminal, the screen read back through a terminal
// emulator.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <string>

#include "tests/support/key_bytes.h"
#include "tests/support/program_image.h"
#include "tests/support/program_run.h"
#include "tests/support/pty_screen.h"
#include "tests/support/test_files.h"

namespace kelpra {
namespace {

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

const char kGreeting[] = "This program will convert a .VZ file to basic .BAS format";
const char kFirstPrompt[] = "Name of .VZ file to convert? ";
const char kSecondPrompt[] = "Name of .BAS output file? ";
const char kKeyWait[] = "Hit any key to return to system";

const std::string kDriver = KELPRA_CONSOLE_DRIVER;

class TerminalTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so files left by one test are never seen by
  // another.
  TempDir dir_;
};

// The replies are typed one prompt at a time, so the echo of each lands behind its own prompt. The
// whole screen is then compared, blank rows included.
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
  // Screen rows count from 1 and the array from 0: row 4, the first prompt with its reply, is
  // expected[3].
  for (int row = 1; row <= 13; ++row) EXPECT_EQ(screen.row(row), expected[row - 1]) << row;
  // Column 1 of row 13 shows that the message on row 12 ended its line before the program left.
  EXPECT_EQ(screen.cursor(), std::make_pair(13, 1));
  EXPECT_TRUE(sameSettings(screen.settings(), screen.settingsBefore()));
  EXPECT_EQ(readFile(dir_ / "GAME.BAS").size(), 85u + 18u);
}

TEST_F(TerminalTest, TheRejectionScreenWithItsBells) {
  PtyScreen screen(test::kelpraBinary(), dir_.path());
  ASSERT_TRUE(screen.waitForText(kFirstPrompt));
  // The name runs to column 46; bells take no column, so the message still shares its row.
  const std::string name = std::string(43, 'n') + ".vz";
  // Both replies go in at once, the second ahead of its prompt. The first prompt takes 29 columns
  // and the name 46, 75 together, so the echo does not wrap at 80 and the row numbers below hold.
  screen.type(name + "\rout.bas\r");
  EXPECT_EQ(screen.waitForExit(), 1);
  EXPECT_EQ(screen.row(8), "");
  EXPECT_EQ(screen.row(9), "");
  // 46 columns of name and 34 of message fill 80 exactly; a bell that took a column would push the
  // end of the text on to the next row.
  EXPECT_EQ(screen.row(10), name + " IS NOT a .VZ basic format file!!!");
  EXPECT_EQ(screen.bells(), 3);
}

TEST_F(TerminalTest, TheFailureScreenAndTheKeyWait) {
  PtyScreen screen(test::kelpraBinary(), dir_.path());
  ASSERT_TRUE(screen.waitForText(kFirstPrompt));
  // Neither the input file nor the folder "missing" exists here, and the run is expected to fail
  // on the path of the output.
  screen.type("GAME.VZ\rmissing/GAME.BAS\r");
  ASSERT_TRUE(screen.waitForText(kKeyWait));
  EXPECT_EQ(screen.row(8), "");
  // The 45 characters compared end just before the address, whose value the test leaves open.
  EXPECT_EQ(screen.row(9).substr(0, 45), "Path not found in module KELPRA   at address ");
  EXPECT_EQ(screen.row(10), "");
  EXPECT_EQ(screen.row(11), kKeyWait);
  // A key pressed too soon after the message is not taken as the answer, as the next test shows,
  // so this one waits before typing.
  screen.settle(700);
  screen.type(kLeft);  // a key with a sequence of its own counts once
  EXPECT_EQ(screen.waitForExit(), 2);
  EXPECT_EQ(screen.cursor(), std::make_pair(12, 1));
  EXPECT_TRUE(sameSettings(screen.settings(), screen.settingsBefore()));
}

TEST_F(TerminalTest, KeysTypedDuringThePauseDoNotAnswerTheKeyWait) {
  PtyScreen screen(test::kelpraBinary(), dir_.path());
  ASSERT_TRUE(screen.waitForText(kFirstPrompt));
  // The letters xyz follow the last Enter directly, so they are sent before the key wait is on the
  // screen.
  screen.type("GAME.VZ\rmissing/GAME.BAS\rxyz");
  ASSERT_TRUE(screen.waitForText(kKeyWait));
  screen.settle(500);
  EXPECT_EQ(screen.waitForExit(300), -1);  // still waiting
  screen.type("k");
  EXPECT_EQ(screen.waitForExit(), 2);
}

TEST_F(TerminalTest, TheBreakScreen) {
  PtyScreen screen(test::kelpraBinary(), dir_.path());
  ASSERT_TRUE(screen.waitForText(kFirstPrompt));
  screen.type("AB");
  // Waiting for the echo makes sure that Ctrl-C meets a half-typed reply; row 4 must then keep AB
  // in front of the break mark.
  ASSERT_TRUE(screen.waitForText("? AB"));
  screen.type(kCtrlC);
  ASSERT_TRUE(screen.waitForText(kKeyWait));
  EXPECT_EQ(screen.row(4), std::string(kFirstPrompt) + "AB*Break*");
  EXPECT_EQ(screen.row(5), kKeyWait);
  screen.settle(700);
  screen.type(kCtrlC);  // any key counts, Ctrl-C included
  // 130 is 128 plus 2, the number of SIGINT: the shell's usual status for an interrupted run,
  // given here as a normal exit code.
  EXPECT_EQ(screen.waitForExit(), 130);
}

TEST_F(TerminalTest, CtrlCTypedBeforeAPromptEndsTheRunThere) {
  PtyScreen screen(test::kelpraBinary(), dir_.path());
  ASSERT_TRUE(screen.waitForText(kFirstPrompt));
  // Everything is sent at the first prompt. The first reply is still taken, and Ctrl-C takes
  // effect only when the second prompt reads it.
  screen.type(typed("GAME.VZ", kEnter, kCtrlC, "typed later"));
  ASSERT_TRUE(screen.waitForText(kKeyWait));
  // The row is compared whole, so it also proves that the text typed after Ctrl-C was not echoed
  // behind the break mark.
  EXPECT_EQ(screen.row(7), std::string(kSecondPrompt) + "*Break*");
  screen.settle(700);
  screen.type(" ");
  EXPECT_EQ(screen.waitForExit(), 130);
  // The test never writes GAME.VZ, so this checks that the broken-off run did not create it.
  EXPECT_FALSE(test::fileExists(dir_ / "GAME.VZ"));
}

TEST_F(TerminalTest, CtrlCTypedDuringTheConversionDoesNotStopIt) {
  writeFile(dir_ / "GAME.VZ", smallImage());
  PtyScreen screen(test::kelpraBinary(), dir_.path());
  ASSERT_TRUE(screen.waitForText(kFirstPrompt));
  // Ctrl-C comes after the Enter of the last reply, when no prompt is left to read it; exit code 0
  // and a full-sized output file show that it had no effect.
  screen.type(typed("GAME.VZ", kEnter, "GAME.BAS", kEnter, kCtrlC));
  EXPECT_EQ(screen.waitForExit(), 0);
  EXPECT_EQ(readFile(dir_ / "GAME.BAS").size(), 85u + 18u);
  EXPECT_TRUE(sameSettings(screen.settings(), screen.settingsBefore()));
}

TEST_F(TerminalTest, SignalsAtAPromptRestoreTheTerminal) {
  for (const int signal : {SIGTERM, SIGHUP, SIGQUIT}) {
    // The file is written anew for each signal, so that every turn starts from the same content.
    writeFile(dir_ / "OLD.BAS", "old");
    PtyScreen screen(test::kelpraBinary(), dir_.path());
    ASSERT_TRUE(screen.waitForText(kFirstPrompt));
    // The second reply is left without its Enter, so the signal arrives while the prompt is still
    // reading.
    screen.type("GAME.VZ\rOLD");
    ASSERT_TRUE(screen.waitForText("? OLD"));
    // The settings must differ during the prompt; otherwise the comparison after the signal would
    // pass even if nothing had been restored.
    EXPECT_FALSE(sameSettings(screen.settings(), screen.settingsBefore()));
    screen.sendSignal(signal);
    // A run that is still going also gives -1, so the check of endSignal() is what proves that the
    // signal ended it.
    EXPECT_EQ(screen.waitForExit(), -1);
    EXPECT_EQ(screen.endSignal(), signal);
    EXPECT_TRUE(sameSettings(screen.settings(), screen.settingsBefore())) << signal;
    EXPECT_EQ(readFile(dir_ / "OLD.BAS"), "old");
  }
}

TEST_F(TerminalTest, KeyboardAtTheTerminalWithTheOutputRedirected) {
  writeFile(dir_ / "GAME.VZ", smallImage());
  const std::string transcript = dir_ / "transcript";
  PtyScreen screen(test::kelpraBinary(), dir_.path(), PtyOptions{24, 80, {"", transcript}});
  // The prompts go into the output only: the display shows the replies as they are typed.
  screen.settle(200);
  screen.type("GAME.VZ");
  ASSERT_TRUE(screen.waitForText("GAME.VZ"));
  EXPECT_EQ(screen.row(1), "GAME.VZ");
  screen.type("\rGAME.BAS\r");
  EXPECT_EQ(screen.waitForExit(), 0);
  EXPECT_EQ(screen.row(2), "GAME.BAS");
  // The transcript holds the echoed replies too, with CR LF line ends. Five of them after GAME.BAS
  // close its line and leave four blank ones, matching rows 8 to 11 of the conversion screen.
  EXPECT_EQ(readFile(transcript),
            std::string(kGreeting) + "\r\n\r\n\r\n" + kFirstPrompt + "GAME.VZ\r\n\r\n\r\n" +
                kSecondPrompt + "GAME.BAS\r\n\r\n\r\n\r\n\r\nConverting .VZ file to .BAS file\r\n");
  EXPECT_TRUE(sameSettings(screen.settings(), screen.settingsBefore()));
}

TEST_F(TerminalTest, InputRedirectedWithTheOutputAtTheTerminal) {
  writeFile(dir_ / "GAME.VZ", smallImage());
  // The second reply starts as GA, loses both letters to the backspaces and becomes GAME.BAS, so
  // row 7 below must show no trace of the correction.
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
  // No key is sent, so a run that stopped for the key wait would not give its exit code here.
  EXPECT_EQ(failing.waitForExit(), 2);
  EXPECT_EQ(failing.row(9).substr(0, 14), "Path not found");
  // Row 11 is where the same failure shows the key wait when the keyboard is at the terminal.
  EXPECT_EQ(failing.row(11), "");
}

}  // namespace
}  // namespace kelpra
