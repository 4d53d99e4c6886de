// The program as the first of a job of two processes (`kelpra | cat`) under an interactive
// bash on a pseudo-terminal: Ctrl-Z stops the whole job and gives the shell back its
// terminal, and `fg` brings the run back as it was.
#include <gtest/gtest.h>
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
#include "tests/support/screen_layout.h"
#include "tests/support/test_files.h"

namespace kelpra {
namespace {

using test::describe;
using test::kFirstPrompt;
using test::PtyScreen;
using test::readFile;
using test::TempDir;
using test::writeFile;
using namespace test::keys::terminal;

// The state letter of the process in /proc ("T" when it is stopped), "" when it is gone.
std::string stateOf(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  std::getline(file, text);
  const std::size_t close = text.rfind(')');
  return close == std::string::npos || close + 2 >= text.size() ? "" : text.substr(close + 2, 1);
}

class PipelineJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::access("/bin/bash", X_OK) != 0) GTEST_SKIP() << "no /bin/bash";
    writeFile(dir_ / "GAME.VZ", test::smallImage());
    const std::string script = dir_ / "shell.sh";
    writeFile(
        script,
        "#!/bin/sh\nexport PS1='$ ' HISTFILE=/dev/null\nexec /bin/bash --norc --noprofile -i\n");
    ::chmod(script.c_str(), 0755);
    screen_ = std::make_unique<PtyScreen>(script, dir_.path());
    ASSERT_TRUE(screen_->waitUntil([&] { return screen_->row(1) == "$"; })) << describe(*screen_);
    ASSERT_TRUE(shell("stty -g > before"));
  }
  // Types the command line and waits until the shell is done with it: its mark echoed on a
  // row of its own, the prompt on the last row that holds something.
  bool shell(const std::string& line) {
    const std::string mark = "@@" + std::to_string(++marks_);
    screen_->type(line + "; echo '@@'" + mark.substr(2) + "\r");
    return screen_->waitUntil([&] {
      int last = screen_->rows();
      while (last > 1 && screen_->row(last).empty()) --last;
      return rowOf(mark) > 0 && rowOf(mark) < last && screen_->row(last) == "$";
    });
  }
  int rowOf(const std::string& text) const {
    for (int row = 1; row <= screen_->rows(); ++row) {
      if (screen_->row(row) == text) return row;
    }
    return 0;
  }
  pid_t pidIn(const std::string& file) const {
    return static_cast<pid_t>(std::stol(readFile(dir_ / file)));
  }

  TempDir dir_;
  std::unique_ptr<PtyScreen> screen_;
  int marks_ = 0;
};

TEST_F(PipelineJobTest, CtrlZStopsTheWholeJobAndFgBringsItBack) {
  screen_->type("sh -c 'echo $$ > pid; exec \"$0\"' '" + test::kelpraBinary() +
                "' | sh -c 'echo $$ > catpid; exec cat'\r");
  ASSERT_TRUE(screen_->waitForText(kFirstPrompt)) << describe(*screen_);
  // The echo goes to the terminal itself, where the display stands (the question went
  // through the pipe): on the first row.
  screen_->type("GA");
  ASSERT_TRUE(screen_->waitUntil([&] { return screen_->row(1).rfind("GA", 0) == 0; }))
      << describe(*screen_);
  const pid_t program = pidIn("pid");
  const pid_t cat = pidIn("catpid");
  ASSERT_TRUE(screen_->waitForKeyRead(program));
  screen_->type(kCtrlZ);
  // The shell has its terminal back: it reports the job stopped and reads commands again.
  ASSERT_TRUE(screen_->waitForText("Stopped")) << describe(*screen_);
  ASSERT_TRUE(shell("stty -g > after")) << describe(*screen_);
  EXPECT_EQ(readFile(dir_ / "after"), readFile(dir_ / "before"));
  EXPECT_EQ(stateOf(program), "T");
  EXPECT_EQ(stateOf(cat), "T");
  screen_->type("fg\r");
  ASSERT_TRUE(screen_->waitUntil([&] {
    return screen_->row(1) == "GA" && screen_->cursor() == std::make_pair(1, 3) &&
           screen_->cursorVisible();
  })) << describe(*screen_);
  ASSERT_TRUE(screen_->waitForKeyRead(program));
  screen_->type("ME.VZ\rGAME.BAS\r");
  ASSERT_TRUE(screen_->waitForText("Converting .VZ file to .BAS file")) << describe(*screen_);
  // The job ended: the shell's prompt again.
  ASSERT_TRUE(screen_->waitUntil([&] { return stateOf(cat).empty() && rowOf("$") > 0; }))
      << describe(*screen_);
  EXPECT_EQ(readFile(dir_ / "GAME.BAS"), test::kConverted);
  ASSERT_TRUE(shell("stty -g > after"));
  EXPECT_EQ(readFile(dir_ / "after"), readFile(dir_ / "before"));
}

}  // namespace
}  // namespace kelpra
