// The program as a job of an interactive shell on a pseudo-terminal: Ctrl-Z and a stop from
// outside suspend it with the terminal put back, `fg` brings it back as it was, and `kill %1`
// ends it promptly wherever it stands, the terminal put back.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>

#include "tests/support/dialogue_texts.h"
#include "tests/support/key_bytes.h"
#include "tests/support/program_image.h"
#include "tests/support/program_run.h"
#include "tests/support/pty_screen.h"
#include "tests/support/test_files.h"

namespace kelpra {
namespace {

using test::kFirstPrompt;
using test::kKeyWait;
using test::PtyScreen;
using test::readFile;
using test::TempDir;
using test::writeFile;
using namespace test::keys::terminal;

// The shells the suspend cases run under: bash puts its own terminal settings back when a
// job stops, dash leaves them as the job left them.
const char* const kShells[] = {"/bin/bash", "/bin/dash"};

bool installed(const char* shell) {
  return ::access(shell, X_OK) == 0;
}

class JobControlTest : public ::testing::Test {
 protected:
  void SetUp() override { writeFile(dir_ / "GAME.VZ", test::smallImage()); }

  // Starts an interactive shell on the terminal, with "$ " as its prompt.
  bool startShell(const std::string& path) {
    const std::string script = dir_ / "shell.sh";
    const std::string options = path == "/bin/bash" ? " --norc --noprofile" : "";
    writeFile(script, "#!/bin/sh\nexport PS1='$ ' HISTFILE=/dev/null\nunset ENV\nexec " + path +
                          options + " -i\n");
    ::chmod(script.c_str(), 0755);
    screen_.reset();
    screen_ = std::make_unique<PtyScreen>(script, dir_.path());
    // The first line typed once the shell reads lines, which dash leaves to the terminal.
    return screen_->waitUntil([&] { return screen_->row(1) == "$"; }) && shell("stty -g > before");
  }

  // Types the command line into the shell once it shows its prompt, and waits until the line
  // is done: a mark that the shell echoes afterwards stands on a row of its own (the line as
  // typed holds it quoted), and the next prompt below it, on the last row that holds
  // something. A line typed before the prompt would be echoed by the terminal ahead of it
  // (dash leaves the echo to the terminal), and the mark would share the prompt's row.
  bool shell(const std::string& line) {
    if (!screen_->waitUntil([&] { return screen_->row(lastRow()) == "$"; })) return false;
    const std::string mark = "@@" + std::to_string(++marks_);
    const bool background = !line.empty() && line.back() == '&';
    screen_->type(line + (background ? " " : "; ") + "echo '@@'" + mark.substr(2) + "\r");
    return screen_->waitUntil([&] {
      const int last = lastRow();
      const int row = rowOf(mark);
      return row > 0 && row < last && screen_->row(last) == "$";
    });
  }
  // The last row that holds something, or 1.
  int lastRow() const {
    int last = screen_->rows();
    while (last > 1 && screen_->row(last).empty()) --last;
    return last;
  }
  // The row that reads exactly the text, or 0.
  int rowOf(const std::string& text) const {
    for (int row = 1; row <= screen_->rows(); ++row) {
      if (screen_->row(row) == text) return row;
    }
    return 0;
  }
  // Starts the program in the foreground, its process id in the file "pid".
  bool startProgram() {
    screen_->type("sh -c 'echo $$ > pid; exec \"$0\"' '" + test::kelpraBinary() + "'\r");
    return screen_->waitForText(kFirstPrompt);
  }
  pid_t programPid() const { return static_cast<pid_t>(std::stol(readFile(dir_ / "pid"))); }
  // True when the process stops (its state as the system gives it) and the shell, asked with
  // `jobs -l`, then lists it with the text. The shell learns of the stop from a signal of its
  // own, so it is asked again until it has.
  bool listedAsStopped(pid_t pid, const std::string& text) {
    if (!screen_->waitUntil([&] { return processState(pid) == 'T'; })) return false;
    for (int asked = 0; asked < 20; ++asked) {
      if (!shell("jobs -l")) return false;
      if (screen_->waitForText(text, 0)) return true;
    }
    return false;
  }
  // The process's state letter from /proc ('T' when stopped), or 0 when it is gone.
  static char processState(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    std::getline(in, stat);
    const std::size_t end = stat.rfind(") ");
    return end == std::string::npos || end + 2 >= stat.size() ? 0 : stat[end + 2];
  }
  // True when the process is gone (ended and collected by the shell) within the time.
  bool gone(pid_t pid, int milliseconds = 5000) {
    return screen_->waitUntil([&] { return ::kill(pid, 0) != 0; }, milliseconds);
  }
  // The terminal as the shell had it before the program: its settings, the cursor shown and
  // the whole screen scrolling, the last row included.
  void expectTerminalPutBack() {
    ASSERT_TRUE(shell("stty -g > after")) << describe();
    EXPECT_EQ(readFile(dir_ / "after"), readFile(dir_ / "before")) << describe();
    EXPECT_TRUE(screen_->cursorVisible());
    ASSERT_TRUE(shell("seq 1 40")) << describe();
    EXPECT_EQ(screen_->row(screen_->rows()), "$") << describe();
  }
  // The exit status of the job that ended last.
  std::string lastStatus() {
    shell("echo \"status $?\"");
    for (int row = screen_->rows(); row >= 1; --row) {
      if (screen_->row(row).rfind("status ", 0) == 0) return screen_->row(row).substr(7);
    }
    return "(none)";
  }
  std::string describe() const {
    std::string text;
    for (int row = 1; row <= screen_->rows(); ++row) {
      text += std::to_string(row) + "|" + screen_->row(row) + "|\n";
    }
    return text;
  }

  TempDir dir_;
  std::unique_ptr<PtyScreen> screen_;
  int marks_ = 0;
};

TEST_F(JobControlTest, CtrlZAtAPromptSuspendsTheRunAndFgBringsItBack) {
  for (const char* shell : kShells) {
    SCOPED_TRACE(shell);
    if (!installed(shell)) continue;
    ASSERT_TRUE(startShell(shell)) << describe();
    ASSERT_TRUE(startProgram());
    screen_->type("GA");
    ASSERT_TRUE(screen_->waitForText("? GA"));
    screen_->type(kCtrlZ);
    ASSERT_TRUE(screen_->waitForText("Stopped")) << describe();
    expectTerminalPutBack();
    // In the foreground again: raw mode and the whole screen as it was.
    screen_->type("fg\r");
    ASSERT_TRUE(screen_->waitUntil([&] {
      return screen_->row(4) == std::string(kFirstPrompt) + "GA" && screen_->row(5).empty() &&
             screen_->cursor() == std::make_pair(4, 32) && screen_->cursorVisible();
    })) << describe();
    screen_->type("ME.VZ\rGAME.BAS\r");
    ASSERT_TRUE(screen_->waitForText("Converting .VZ file to .BAS file"));
    ASSERT_TRUE(screen_->waitUntil([&] { return rowOf("$") > 0; })) << describe();
    EXPECT_EQ(lastStatus(), "0");
    EXPECT_EQ(readFile(dir_ / "GAME.BAS").size(), 85u + 18u);
    expectTerminalPutBack();
  }
}

TEST_F(JobControlTest, CtrlZInTheKeyWaitSuspendsTheRunToo) {
  for (const char* shell : kShells) {
    SCOPED_TRACE(shell);
    if (!installed(shell)) continue;
    ASSERT_TRUE(startShell(shell)) << describe();
    ASSERT_TRUE(startProgram());
    screen_->type("GAME.VZ\rmissing/GAME.BAS\r");
    ASSERT_TRUE(screen_->waitForText(kKeyWait));
    // Past the pause, which drops the keys typed during it.
    ASSERT_TRUE(screen_->waitForKeyRead(programPid())) << describe();
    screen_->type(kCtrlZ);
    ASSERT_TRUE(screen_->waitForText("Stopped")) << describe();
    expectTerminalPutBack();
    screen_->type("fg\r");
    ASSERT_TRUE(screen_->waitUntil([&] {
      return rowOf(kKeyWait) > 0 && rowOf("$") == 0 && !screen_->cursorVisible();
    })) << describe();
    screen_->type("k");
    ASSERT_TRUE(screen_->waitUntil([&] { return rowOf("$") > 0; })) << describe();
    EXPECT_EQ(lastStatus(), "2");
    expectTerminalPutBack();
  }
}

TEST_F(JobControlTest, AStopSignalFromOutsideSuspendsTheRunAsCtrlZDoes) {
  for (const char* shell : kShells) {
    SCOPED_TRACE(shell);
    if (!installed(shell)) continue;
    ASSERT_TRUE(startShell(shell)) << describe();
    ASSERT_TRUE(startProgram());
    screen_->type("AB");
    ASSERT_TRUE(screen_->waitForText("? AB"));
    ASSERT_EQ(::kill(programPid(), SIGTSTP), 0);
    ASSERT_TRUE(screen_->waitForText("Stopped")) << describe();
    expectTerminalPutBack();
    screen_->type("fg\r");
    ASSERT_TRUE(screen_->waitUntil([&] {
      return screen_->row(4) == std::string(kFirstPrompt) + "AB" && rowOf("$") == 0;
    })) << describe();
    // The interrupt key still breaks the run.
    screen_->type(kCtrlC);
    ASSERT_TRUE(screen_->waitForText(kKeyWait));
    ASSERT_TRUE(screen_->waitForKeyRead(programPid())) << describe();
    screen_->type(" ");
    ASSERT_TRUE(screen_->waitUntil([&] { return rowOf("$") > 0; })) << describe();
    EXPECT_EQ(lastStatus(), "130");
  }
}

// Continued in the background after Ctrl-Z, the run stops again as soon as it needs the
// terminal, and draws nothing meanwhile.
TEST_F(JobControlTest, BgAfterCtrlZStopsTheRunAgainForTheTerminal) {
  if (!installed("/bin/bash")) GTEST_SKIP() << "no /bin/bash";
  ASSERT_TRUE(startShell("/bin/bash"));
  ASSERT_TRUE(startProgram());
  screen_->type("GA");
  ASSERT_TRUE(screen_->waitForText("? GA"));
  screen_->type(kCtrlZ);
  ASSERT_TRUE(screen_->waitForText("Stopped")) << describe();
  ASSERT_TRUE(shell("clear; bg"));
  EXPECT_TRUE(listedAsStopped(programPid(), "Stopped (tty output)")) << describe();
  EXPECT_FALSE(screen_->waitForText(kFirstPrompt, 200)) << describe();
  screen_->type("fg\r");
  ASSERT_TRUE(screen_->waitUntil([&] {
    return screen_->row(4) == std::string(kFirstPrompt) + "GA" && screen_->cursorVisible();
  })) << describe();
  screen_->type("ME.VZ\rGAME.BAS\r");
  ASSERT_TRUE(screen_->waitForText("Converting .VZ file to .BAS file"));
  ASSERT_TRUE(screen_->waitUntil([&] { return rowOf("$") > 0; })) << describe();
  EXPECT_EQ(lastStatus(), "0");
}

// Started in the background, the run stops before it touches the terminal; `kill %1`
// continues it only to end it, and it ends at once without drawing anything.
TEST_F(JobControlTest, KillEndsARunStartedInTheBackground) {
  if (!installed("/bin/bash")) GTEST_SKIP() << "no /bin/bash";
  ASSERT_TRUE(startShell("/bin/bash"));
  ASSERT_TRUE(shell("'" + test::kelpraBinary() + "' & echo $! > pid"));
  const pid_t pid = programPid();
  ASSERT_TRUE(listedAsStopped(pid, "Stopped (tty output)")) << describe();
  ASSERT_TRUE(shell("kill %1"));
  EXPECT_TRUE(gone(pid)) << describe();
  EXPECT_FALSE(screen_->waitForText("This program will convert", 200)) << describe();
  expectTerminalPutBack();
}

// Stopped from outside at a prompt (SIGSTOP, which it cannot catch), the run leaves the
// terminal as it was; `kill %1` ends it from the background, which puts back the scroll
// region and the cursor and leaves the shell's settings and lines alone. Under "stty tostop"
// a write from the background would stop it again.
TEST_F(JobControlTest, KillEndsARunStoppedFromOutside) {
  if (!installed("/bin/bash")) GTEST_SKIP() << "no /bin/bash";
  ASSERT_TRUE(startShell("/bin/bash"));
  ASSERT_TRUE(shell("stty tostop; stty -g > before"));
  ASSERT_TRUE(startProgram());
  screen_->type("AB");
  ASSERT_TRUE(screen_->waitForText("? AB"));
  const pid_t pid = programPid();
  ASSERT_EQ(::kill(pid, SIGSTOP), 0);
  ASSERT_TRUE(screen_->waitForText("Stopped")) << describe();
  ASSERT_TRUE(shell("kill %1"));
  EXPECT_TRUE(gone(pid)) << describe();
  ASSERT_TRUE(shell("jobs"));
  EXPECT_NE(rowOf(std::string(kFirstPrompt) + "AB"), 0) << describe();
  expectTerminalPutBack();
}

}  // namespace
}  // namespace kelpra
