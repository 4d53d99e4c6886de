// The key wait after a failure or a break, on a pseudo-terminal: it pauses, drops what was
// typed before it, takes any key, and drops whatever came with that key, so that nothing of
// it is left for the shell. Each key is typed only once the program waits for it, past the
// pause (seen in /proc, not guessed with a sleep).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "tests/support/dialogue_texts.h"
#include "tests/support/key_bytes.h"
#include "tests/support/program_run.h"
#include "tests/support/pty_screen.h"
#include "tests/support/screen_layout.h"
#include "tests/support/test_files.h"

namespace kelpra {
namespace {

using test::describe;
using test::kFirstPrompt;
using test::kKeyWait;
using test::PtyOptions;
using test::PtyScreen;
using test::sameSettings;
using test::TempDir;
using namespace test::keys::terminal;
using test::keys::typed;

// A failure at once: the input's folder does not exist.
constexpr std::string_view kFailingReplies = "missing/GAME.VZ\rGAME.BAS\r";

// Starts the program and brings it to the key wait after a failure.
void failAndWaitForTheText(PtyScreen& screen) {
  ASSERT_TRUE(screen.waitForText(kFirstPrompt));
  screen.type(kFailingReplies);
  ASSERT_TRUE(screen.waitForText(kKeyWait)) << describe(screen);
}

// True when the process sleeps with time left: the request that it made, read from its
// memory, is longer than nothing (a sleep of no time would be no pause).
bool inAPause(pid_t pid) {
  const test::SystemCall call = test::systemCallOf(pid);
  std::size_t request = 0;
  if (call.number == SYS_nanosleep && !call.arguments.empty()) {
    request = 0;
  } else if (call.number == SYS_clock_nanosleep && call.arguments.size() >= 3) {
    request = 2;
  } else {
    return false;
  }
  timespec left{};
  const int memory = ::open(("/proc/" + std::to_string(pid) + "/mem").c_str(), O_RDONLY);
  if (memory < 0) return false;
  const ssize_t got =
      ::pread(memory, &left, sizeof left, static_cast<off_t>(call.arguments[request]));
  ::close(memory);
  return got == static_cast<ssize_t>(sizeof left) && left.tv_sec == 0 && left.tv_nsec > 0;
}

TEST(TerminalKeyWait, AnyKeyAnswersItAndNothingOfItIsLeft) {
  const struct {
    const char* what;
    std::string keys;
  } cases[] = {
      {"a letter", "k"},
      {"Up", "\x1b[A"},
      {"F5", "\x1b[15~"},
      {"F1 as Esc O P", "\x1bOP"},
      {"Ctrl-X", "\x18"},
      {"Ctrl-C", std::string(kCtrlC)},
      {"Esc alone", std::string(kEsc)},
      {"a character", "\xc3\xa9"},
      {"a paste", "abc~"},
      {"a paste with line ends", "ls\rrm -i x\r"},
      {"a long paste", std::string(1000, 'p') + "\r"},
      {"a mouse report", "\x1b[M !!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    PtyScreen screen(test::kelpraBinary(), dir.path());
    failAndWaitForTheText(screen);
    ASSERT_TRUE(screen.waitForKeyRead()) << describe(screen);
    screen.type(c.keys);
    EXPECT_EQ(screen.waitForExit(), 2) << describe(screen);
    EXPECT_EQ(screen.unread(), 0);
    EXPECT_EQ(screen.cursor(), std::make_pair(12, 1)) << describe(screen);
    EXPECT_TRUE(sameSettings(screen.settings(), screen.settingsBefore()));
  }
}

// A key typed after the text has appeared, while the program pauses, does not answer: the
// program, seen sleeping with time left, is stopped there, the key typed, and the program
// continued.
TEST(TerminalKeyWait, AKeyTypedDuringThePauseDoesNotAnswer) {
  bool caught = false;
  for (int attempt = 0; attempt < 5 && !caught; ++attempt) {
    TempDir dir;
    PtyScreen screen(test::kelpraBinary(), dir.path());
    failAndWaitForTheText(screen);
    const pid_t pid = screen.pid();
    // Until it is caught in the pause, or found past it (the machine was too busy to see the
    // 200 ms: another run).
    ASSERT_TRUE(screen.waitUntil([&] {
      if (test::waitsForInput(pid)) return true;
      if (!inAPause(pid)) return false;
      EXPECT_TRUE(screen.stop());
      caught = inAPause(pid);
      if (caught) screen.type("x");
      EXPECT_TRUE(screen.resume());
      return caught;
    })) << describe(screen);
    if (!caught) continue;
    ASSERT_TRUE(screen.waitForKeyRead()) << describe(screen);
    EXPECT_EQ(screen.unread(), 0) << "the key was dropped";
    screen.type("k");
    EXPECT_EQ(screen.waitForExit(), 2) << describe(screen);
  }
  EXPECT_TRUE(caught) << "the key wait never paused before it read";
}

// Keys typed ahead of the key wait are dropped after the pause, so the key wait goes on.
TEST(TerminalKeyWait, KeysTypedWithTheFailureDoNotAnswer) {
  TempDir dir;
  PtyScreen screen(test::kelpraBinary(), dir.path());
  ASSERT_TRUE(screen.waitForText(kFirstPrompt));
  screen.type(std::string(kFailingReplies) + "xyz");
  ASSERT_TRUE(screen.waitForText(kKeyWait)) << describe(screen);
  ASSERT_TRUE(screen.waitForKeyRead()) << describe(screen);
  EXPECT_EQ(screen.unread(), 0);
  screen.type("k");
  EXPECT_EQ(screen.waitForExit(), 2);
}

// Ctrl-C drops the keys typed after it, whether the key wait follows (both channels at the
// terminal) or not (the output redirected): none is left for the shell to run.
TEST(TerminalKeyWait, BreakDropsTheKeysTypedAfterIt) {
  for (const bool outputRedirected : {true, false}) {
    SCOPED_TRACE(outputRedirected ? "output redirected" : "both at the terminal");
    TempDir dir;
    PtyOptions options;
    if (outputRedirected) options.redirection.output = dir / "transcript";
    PtyScreen screen(test::kelpraBinary(), dir.path(), options);
    ASSERT_TRUE(screen.waitForKeyRead()) << describe(screen);
    screen.type(typed("GA", kCtrlC, "echo typed ahead", kEnter));
    if (!outputRedirected) {
      ASSERT_TRUE(screen.waitForText(kKeyWait)) << describe(screen);
      ASSERT_TRUE(screen.waitForKeyRead()) << describe(screen);
      EXPECT_EQ(screen.unread(), 0);
      screen.type("k");
    }
    EXPECT_EQ(screen.waitForExit(), 130) << describe(screen);
    EXPECT_EQ(screen.unread(), 0);
    EXPECT_TRUE(sameSettings(screen.settings(), screen.settingsBefore()));
  }
}

}  // namespace
}  // namespace kelpra
