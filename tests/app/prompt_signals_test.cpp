// Signals sent to the program while a question waits, at a terminal and with both channels
// redirected: what was ignored when it started (as nohup leaves it) stays ignored, and
// SIGINT breaks the run as the interrupt key does.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/support/dialogue_texts.h"
#include "tests/support/program_image.h"
#include "tests/support/program_run.h"
#include "tests/support/pty_screen.h"
#include "tests/support/test_files.h"

namespace kelpra {
namespace {

using test::kFirstPrompt;
using test::kKeyWait;
using test::PtyOptions;
using test::PtyScreen;
using test::readFile;
using test::TempDir;
using test::writeFile;

// The program at a terminal, or with its input from a FIFO that the test writes the answers
// into and its output in a file, at its first question; the shell commands run before it.
class PromptRun {
 public:
  PromptRun(bool redirected, const std::string& shellBefore = "") : redirected_(redirected) {
    writeFile(dir_ / "GAME.VZ", test::smallImage());
    const std::string script = dir_ / "run.sh";
    writeFile(script, "#!/bin/sh\n" + shellBefore + "\nexec '" + test::kelpraBinary() + "'\n");
    ::chmod(script.c_str(), 0755);
    PtyOptions options;
    if (redirected) {
      const std::string fifo = dir_ / "answers";
      // Held open for writing: the program's reads wait until the answers come.
      if (::mkfifo(fifo.c_str(), 0600) == 0) writer_ = ::open(fifo.c_str(), O_RDWR);
      options.redirection = {fifo, dir_ / "transcript"};
    }
    screen_ = std::make_unique<PtyScreen>(script, dir_.path(), options);
    started_ = screen_->waitUntil([&] { return dialogue().find("file to convert?") != npos; });
  }
  PromptRun(const PromptRun&) = delete;
  PromptRun& operator=(const PromptRun&) = delete;
  ~PromptRun() {
    if (writer_ >= 0) ::close(writer_);
  }

  bool started() const { return started_; }
  PtyScreen& screen() { return *screen_; }
  const TempDir& dir() const { return dir_; }
  // What the dialogue shows so far: the transcript, or the screen's rows.
  std::string dialogue() const {
    if (redirected_) {
      return test::fileExists(dir_ / "transcript") ? readFile(dir_ / "transcript") : "";
    }
    std::string rows;
    for (int row = 1; row <= screen_->rows(); ++row) rows += screen_->row(row) + "\n";
    return rows;
  }
  void answer(const std::string& keys) {
    if (!redirected_) return screen_->type(keys);
    if (::write(writer_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
      ADD_FAILURE() << "the answers were not written";
    }
  }

  static constexpr auto npos = std::string::npos;

 private:
  TempDir dir_;
  bool redirected_;
  int writer_ = -1;
  std::unique_ptr<PtyScreen> screen_;
  bool started_ = false;
};

TEST(PromptSignals, SignalsIgnoredAtTheStartStayIgnored) {
  for (const bool redirected : {false, true}) {
    SCOPED_TRACE(redirected ? "both channels redirected" : "at the terminal");
    PromptRun run(redirected, "trap '' HUP TERM");
    ASSERT_TRUE(run.started());
    run.screen().sendSignal(SIGHUP);
    run.screen().sendSignal(SIGTERM);
    EXPECT_EQ(run.screen().waitForExit(300), -1);
    EXPECT_EQ(run.screen().endSignal(), 0) << "ended by a signal it was to ignore";
    run.answer("GAME.VZ\rGAME.BAS\r");
    EXPECT_EQ(run.screen().waitForExit(), 0);
    EXPECT_EQ(readFile(run.dir() / "GAME.BAS").size(), 85u + 18u);
  }
}

TEST(PromptSignals, SigintAtAPromptIsABreak) {
  for (const bool redirected : {false, true}) {
    SCOPED_TRACE(redirected ? "both channels redirected" : "at the terminal");
    PromptRun run(redirected);
    ASSERT_TRUE(run.started());
    run.answer("AB");
    ASSERT_TRUE(run.screen().waitUntil(
        [&] { return redirected || run.dialogue().find("? AB") != PromptRun::npos; }));
    if (redirected) run.screen().settle(100);  // the bytes read
    run.screen().sendSignal(SIGINT);
    if (!redirected) {
      ASSERT_TRUE(run.screen().waitForText(kKeyWait));
      EXPECT_EQ(run.screen().row(4), std::string(kFirstPrompt) + "AB*Break*");
      ASSERT_TRUE(run.screen().waitForKeyRead());
      run.screen().type(" ");
    }
    EXPECT_EQ(run.screen().waitForExit(), 130);
    if (redirected) {
      const std::string text = run.dialogue();
      EXPECT_EQ(text.substr(text.size() - 9), "? *Break*") << text;
    }
  }
}

}  // namespace
}  // namespace kelpra
