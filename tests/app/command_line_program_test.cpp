// The program with arguments, as a shell runs it: the files and statuses that command lines
// give, a reader that stops early, the signals, and a run at a terminal that shows nothing
// but the text.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "tests/support/dialogue_texts.h"
#include "tests/support/program_image.h"
#include "tests/support/program_run.h"
#include "tests/support/pty_screen.h"
#include "tests/support/test_files.h"

namespace kelpra {
namespace {

using test::fileExists;
using test::kConverted;
using test::ProgramImage;
using test::readFile;
using test::smallImage;
using test::TempDir;
using test::writeFile;

const std::string kOtherImage = ProgramImage().line(20, "\x8c A=1").endLink().bytes();
const std::string kOtherConverted = test::kHeader + "20 LET  A=1\r\n0 ";
const std::string kMachineCode = ProgramImage(241).line(10, "A").endLink().bytes();
// What standard error holds after a usage error: what is wrong, then the usage line.
std::string usage(const std::string& reason) {
  return "kelpra: " + reason + "\n" + std::string(kUsageLine) + "\n";
}

std::string linkTarget(const std::string& path) {
  char target[4096];
  const ssize_t size = ::readlink(path.c_str(), target, sizeof target);
  return size < 0 ? "" : std::string(target, static_cast<std::size_t>(size));
}

// A directory before a command line, and what the run must leave and say.
struct CommandCase {
  const char* what;
  std::map<std::string, std::string> files;
  // Symbolic links and hard links made before the run: name and target.
  std::map<std::string, std::string> links;
  std::map<std::string, std::string> hardLinks;
  std::vector<std::string> arguments;
  int exitStatus;
  std::string output;
  std::string errors;
  // What the files hold after the run; a file of `files` not named here must be as it was,
  // and no file named in neither may appear.
  std::map<std::string, std::string> after;
  // The standard input, a file.
  std::string input = "";
};

void check(const CommandCase& c) {
  SCOPED_TRACE(c.what);
  const TempDir dir;
  for (const auto& [name, bytes] : c.files) writeFile(dir / name, bytes);
  for (const auto& [name, target] : c.links) {
    ASSERT_EQ(::symlink(target.c_str(), (dir / name).c_str()), 0) << name;
  }
  for (const auto& [name, target] : c.hardLinks) {
    ASSERT_EQ(::link((dir / target).c_str(), (dir / name).c_str()), 0) << name;
  }
  test::RunOptions options;
  options.arguments = c.arguments;
  const auto result = test::runProgram(test::kelpraBinary(), c.input, dir.path(), options);
  EXPECT_EQ(result.exitStatus, c.exitStatus) << result.errors;
  EXPECT_EQ(result.output, c.output);
  EXPECT_EQ(result.errors, c.errors);

  std::map<std::string, std::string> expected = c.files;
  for (const auto& [name, target] : c.hardLinks) expected[name] = c.files.at(target);
  for (const auto& [name, bytes] : c.after) expected[name] = bytes;
  for (const auto& [name, hardTarget] : c.hardLinks) {
    if (c.after.count(hardTarget)) expected[name] = c.after.at(hardTarget);
    if (c.after.count(name)) expected[hardTarget] = c.after.at(name);
  }
  std::vector<std::string> names;
  for (const auto& [name, bytes] : expected) {
    names.push_back(name);
    EXPECT_EQ(fileExists(dir / name) ? readFile(dir / name) : "(missing)", bytes) << name;
  }
  for (const auto& [name, target] : c.links) {
    EXPECT_EQ(linkTarget(dir / name), target) << name << " is no longer the link it was";
    if (!expected.count(name)) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(test::filesIn(dir.path()), names);
}

TEST(CommandLineProgram, CommandLinesAndTheFilesAndStatusesTheyGive) {
  const std::map<std::string, std::string> folder = {
      {"GAME.VZ", smallImage()},
      {"other.vz", kOtherImage},
      {"CODE.VZ", kMachineCode},
      {"OLD.BAS", "an older text"},
  };
  const CommandCase cases[] = {
      {"one file to standard output", folder, {}, {}, {"GAME.VZ"}, 0, kConverted, "", {}},
      {"-o", folder, {}, {}, {"-o", "GAME.BAS", "GAME.VZ"}, 0, "", "", {{"GAME.BAS", kConverted}}},
      {"--output= over an older text, options behind the file",
       folder,
       {},
       {},
       {"GAME.VZ", "--output=OLD.BAS"},
       0,
       "",
       "",
       {{"OLD.BAS", kConverted}}},
      {"-e over a folder",
       folder,
       {},
       {},
       {"-e", "GAME.VZ", "other.vz"},
       0,
       "",
       "",
       {{"GAME.BAS", kConverted}, {"other.bas", kOtherConverted}}},
      {"names with blanks, commas, quotes and control bytes",
       {{" my game (1984), \"A\".vz", smallImage()}, {"tab\tand\nline.VZ", kOtherImage}},
       {},
       {},
       {"-e", " my game (1984), \"A\".vz", "tab\tand\nline.VZ"},
       0,
       "",
       "",
       {{" my game (1984), \"A\".bas", kConverted}, {"tab\tand\nline.BAS", kOtherConverted}}},
      {"a leading - after --",
       {{"-dash.vz", smallImage()}},
       {},
       {},
       {"-e", "--", "-dash.vz"},
       0,
       "",
       "",
       {{"-dash.bas", kConverted}}},
      {"a rejected and a missing file among good ones",
       folder,
       {},
       {},
       {"GAME.VZ", "CODE.VZ", "gone.vz", "other.vz"},
       2,
       kConverted + kOtherConverted,
       "kelpra: CODE.VZ: not a .VZ BASIC program image\n"
       "kelpra: gone.vz: File not found\n"
       "kelpra: 2 converted, 1 rejected, 1 failed\n",
       {}},
      {"only a rejection: status 1, no output made",
       folder,
       {},
       {},
       {"-e", "CODE.VZ"},
       1,
       "",
       "kelpra: CODE.VZ: not a .VZ BASIC program image\n",
       {}},
      {"a name in another case is not looked for",
       folder,
       {},
       {},
       {"game.vz"},
       2,
       "",
       "kelpra: game.vz: File not found\n",
       {}},
      {"names that differ only in case: the first output is written",
       {{"game.vz", smallImage()}, {"GAME.VZ", kOtherImage}},
       {},
       {},
       {"-e", "game.vz", "GAME.VZ"},
       2,
       "",
       "kelpra: GAME.BAS: File already open\n"
       "kelpra: 1 converted, 0 rejected, 1 failed\n",
       {{"game.bas", kConverted}}},
      {"an output that is a hard link of the input",
       folder,
       {},
       {{"HARD.BAS", "GAME.VZ"}},
       {"-o", "HARD.BAS", "GAME.VZ"},
       2,
       "",
       "kelpra: HARD.BAS: File already open\n",
       {}},
      {"an output that is a symbolic link to the input",
       folder,
       {{"soft.bas", "GAME.VZ"}},
       {},
       {"-o", "soft.bas", "GAME.VZ"},
       2,
       "",
       "kelpra: soft.bas: File already open\n",
       {}},
      {"an output with another link is emptied in place",
       folder,
       {},
       {{"OLD2.BAS", "OLD.BAS"}},
       {"-o", "OLD.BAS", "GAME.VZ"},
       0,
       "",
       "",
       {{"OLD.BAS", kConverted}}},
      {"a symbolic link as the output stays a link, its target rewritten",
       folder,
       {{"link.bas", "OLD.BAS"}},
       {},
       {"-o", "link.bas", "GAME.VZ"},
       0,
       "",
       "",
       {{"OLD.BAS", kConverted}}},
      {"-n leaves an existing output alone",
       {{"GAME.VZ", smallImage()}, {"GAME.BAS", "kept"}, {"other.vz", kOtherImage}},
       {},
       {},
       {"-en", "GAME.VZ", "other.vz"},
       0,
       "",
       "",
       {{"other.bas", kOtherConverted}}},
      {"- reads the image from standard input",
       folder,
       {},
       {},
       {"-o", "IN.BAS", "-"},
       0,
       "",
       "",
       {{"IN.BAS", kOtherConverted}},
       kOtherImage},
      {"- among named files",
       folder,
       {},
       {},
       {"GAME.VZ", "-"},
       0,
       kConverted + kOtherConverted,
       "",
       {},
       kOtherImage},
      {"an unknown option",
       folder,
       {},
       {},
       {"-x", "GAME.VZ"},
       2,
       "",
       usage("unknown option -x (a FILE whose name starts with - goes behind --)"),
       {}},
      {"-o with several files",
       folder,
       {},
       {},
       {"-o", "A.BAS", "GAME.VZ", "other.vz"},
       2,
       "",
       usage("-o takes one FILE only"),
       {}},
      {"options without a file", folder, {}, {}, {"-e"}, 2, "", usage("no FILE"), {}},
      {"-e with standard input",
       folder,
       {},
       {},
       {"-e", "-"},
       2,
       "",
       usage("-e has no name to put a file beside standard input (-)"),
       {}},
  };
  for (const auto& c : cases) check(c);
}

TEST(CommandLineProgram, TheOwnerAndModeOfAnOutputStay) {
  const TempDir dir;
  writeFile(dir / "GAME.VZ", smallImage());
  writeFile(dir / "OLD.BAS", std::string(5000, 'o'));
  ASSERT_EQ(::chmod((dir / "OLD.BAS").c_str(), 0604), 0);
  struct stat before {};
  ASSERT_EQ(::stat((dir / "OLD.BAS").c_str(), &before), 0);
  test::RunOptions options;
  options.arguments = {"-o", "OLD.BAS", "GAME.VZ"};
  EXPECT_EQ(test::runProgram(test::kelpraBinary(), "", dir.path(), options).exitStatus, 0);
  struct stat after {};
  ASSERT_EQ(::stat((dir / "OLD.BAS").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(readFile(dir / "OLD.BAS"), kConverted);
}

// An image whose text is far larger than a pipe holds.
std::string bigImage() {
  ProgramImage image;
  for (unsigned number = 1; number <= 20000; ++number) {
    image.line(number, "\xb2 \"A LINE OF TEXT THAT FILLS A PIPE\"");
  }
  return image.endLink().bytes();
}

// A run of the program with both ends of its standard channels in the test's hands: its
// standard input and output pipes, its standard error a file.
class RunningProgram {
 public:
  RunningProgram(const std::vector<std::string>& arguments, const std::string& directory,
                 bool readerGone = false)
      : errors_(dir_ / "errors") {
    int input[2];
    int output[2];
    if (::pipe(input) != 0 || ::pipe(output) != 0) throw std::runtime_error("pipe failed");
    std::vector<std::string> words = {test::kelpraBinary()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    if (readerGone) ::close(output[0]);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setsid();
      const int errors = ::open(errors_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (errors < 0 || ::chdir(directory.c_str()) != 0) ::_exit(126);
      ::dup2(input[0], STDIN_FILENO);
      ::dup2(output[1], STDOUT_FILENO);
      ::dup2(errors, STDERR_FILENO);
      for (const int descriptor : {input[0], input[1], output[0], output[1], errors}) {
        if (descriptor > STDERR_FILENO) ::close(descriptor);
      }
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(input[0]);
    ::close(output[1]);
    input_ = input[1];
    output_ = readerGone ? -1 : output[0];
  }
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;
  ~RunningProgram() {
    if (pid_ > 0 && !ended_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    closeInput();
    if (output_ >= 0) ::close(output_);
  }

  // Reads the standard output until it holds the text; false when it does not come in time.
  bool waitForOutput(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (output.find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      pollfd ready{output_, POLLIN, 0};
      if (::poll(&ready, 1, 100) <= 0) continue;
      char buffer[4096];
      const ssize_t got = ::read(output_, buffer, sizeof buffer);
      if (got <= 0) return false;
      output.append(buffer, static_cast<std::size_t>(got));
    }
    return true;
  }
  void closeInput() {
    if (input_ >= 0) ::close(input_);
    input_ = -1;
  }
  void signal(int signal) { ::kill(pid_, signal); }
  // The wait status at the end; the program is killed when it does not end in time.
  int wait() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int status = 0;
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) ::kill(pid_, SIGKILL);
      ::poll(nullptr, 0, 10);
    }
    ended_ = true;
    return status;
  }
  std::string errors() const { return readFile(errors_); }

  std::string output;

 private:
  TempDir dir_;
  std::string errors_;
  pid_t pid_ = -1;
  bool ended_ = false;
  int input_ = -1;
  int output_ = -1;
};

TEST(CommandLineProgram, AReaderThatStopsEarlyEndsTheRunQuietlyBySigpipe) {
  const TempDir dir;
  writeFile(dir / "BIG.VZ", bigImage());
  writeFile(dir / "GAME.VZ", smallImage());
  {
    // The reader gone before the first byte: the process dies of SIGPIPE, and the files
    // after the one that met the closed pipe are not tried.
    RunningProgram run({"BIG.VZ", "GAME.VZ", "-e"}, dir.path(), true);
    RunningProgram closed({"GAME.VZ", "BIG.VZ"}, dir.path(), true);
    const int status = closed.wait();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) << status;
    EXPECT_EQ(closed.errors(), "");
    // With -e, standard output is not used: the run converts as ever.
    EXPECT_EQ(run.wait(), 0);
    EXPECT_EQ(readFile(dir / "GAME.BAS"), kConverted);
  }
  // As a shell's pipeline runs it, with pipefail seeing the signal.
  const std::string script = "set -o pipefail; '" + test::kelpraBinary() +
                             "' BIG.VZ GAME.VZ | head -c 100 > /dev/null; echo $?";
  test::RunOptions options;
  options.arguments = {"-c", script};
  const auto result = test::runProgram("/bin/bash", "", dir.path(), options);
  EXPECT_EQ(result.output, std::to_string(128 + SIGPIPE) + "\n");
  EXPECT_EQ(result.errors, "");
}

// A standard channel that was closed when the program started, or that takes nothing, is a
// failure of what was to go there, never a success; a closed pipe that was ignored when the
// program started stays ignored, and the run that meets one ends as a failure, quietly; a
// name is shown without the control bytes it holds.
TEST(CommandLineProgram, ChannelsThatTakeNothingAreFailures) {
  const TempDir dir;
  writeFile(dir / "BIG.VZ", bigImage());
  writeFile(dir / "GAME.VZ", smallImage());
  const std::string kelpra = "'" + test::kelpraBinary() + "'";
  const struct {
    std::string script;
    std::string output;
    std::string errors;
  } cases[] = {
      {kelpra + " GAME.VZ >&-; echo $?", "2\n",
       "kelpra: standard output: Bad file name or number\n"},
      {kelpra + " -o NEW.BAS GAME.VZ >&-; echo $?", "0\n", ""},
      {kelpra + " - <&- > /dev/null; echo $?", "2\n",
       "kelpra: standard input: Bad file name or number\n"},
      {kelpra + " --help > /dev/full; echo $?", "2\n", "kelpra: standard output: Disk full\n"},
      {kelpra + " --version >&-; echo $?", "2\n",
       "kelpra: standard output: Bad file name or number\n"},
      {"trap '' PIPE; " + kelpra +
           " BIG.VZ GAME.VZ | head -c 100 > /dev/null; "
           "echo ${PIPESTATUS[0]}",
       "2\n", ""},
      {kelpra + " $'\\e[31mred\\a.vz'; echo $?", "2\n", "kelpra: ?[31mred?.vz: File not found\n"},
  };
  for (const auto& c : cases) {
    test::RunOptions options;
    options.arguments = {"-c", c.script};
    const auto result = test::runProgram("/bin/bash", "", dir.path(), options);
    EXPECT_EQ(result.output, c.output) << c.script;
    EXPECT_EQ(result.errors, c.errors) << c.script;
  }
  EXPECT_EQ(readFile(dir / "NEW.BAS"), kConverted);
}

// Each run first converts GAME.VZ to standard output, then waits for standard input: the
// signal comes while it waits, after the conversion shows that the run's handling is in
// place.
TEST(CommandLineProgram, SignalsEndTheRunAfterTheFilesAreClosed) {
  const TempDir dir;
  writeFile(dir / "GAME.VZ", smallImage());
  {
    RunningProgram run({"GAME.VZ", "-"}, dir.path());
    ASSERT_TRUE(run.waitForOutput(kConverted));
    run.signal(SIGINT);
    const int status = run.wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 130) << status;
    EXPECT_EQ(run.errors(), "");
  }
  for (const int signal : {SIGTERM, SIGHUP, SIGQUIT}) {
    RunningProgram run({"GAME.VZ", "-"}, dir.path());
    ASSERT_TRUE(run.waitForOutput(kConverted));
    run.signal(signal);
    const int status = run.wait();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << signal << " " << status;
    EXPECT_FALSE(WCOREDUMP(status));
    EXPECT_EQ(run.errors(), "");
  }
  // A signal ignored at the start stays ignored (as nohup leaves SIGHUP).
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction before {};
  ::sigaction(SIGHUP, &ignore, &before);
  RunningProgram run({"GAME.VZ", "-"}, dir.path());
  ::sigaction(SIGHUP, &before, nullptr);
  ASSERT_TRUE(run.waitForOutput(kConverted));
  run.signal(SIGHUP);
  run.closeInput();
  const int status = run.wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  EXPECT_EQ(run.errors(),
            "kelpra: standard input: not a .VZ BASIC program image\n"
            "kelpra: 1 converted, 1 rejected, 0 failed\n");
}

// At a terminal the run shows the text and the messages, and nothing else: no escape
// sequence, no bell, no key read, the terminal's settings as they were.
TEST(CommandLineProgram, AtATerminalNothingButTheText) {
  const TempDir dir;
  writeFile(dir / "GAME.VZ", smallImage());
  writeFile(dir / "CODE.VZ", kMachineCode);
  test::PtyOptions options;
  options.arguments = {"GAME.VZ", "CODE.VZ"};
  options.typedAhead = "typed ahead\r";
  test::PtyScreen screen(test::kelpraBinary(), dir.path(), options);
  EXPECT_EQ(screen.waitForExit(), 1);
  screen.settle(50);
  // The terminal echoes the keys typed, and turns each line feed into a carriage return and
  // a line feed.
  std::string shown = "typed ahead\r\n";
  for (const char c : kConverted) shown += c == '\n' ? "\r\n" : std::string(1, c);
  shown +=
      "kelpra: CODE.VZ: not a .VZ BASIC program image\r\n"
      "kelpra: 1 converted, 1 rejected, 0 failed\r\n";
  EXPECT_EQ(screen.written(), shown);
  EXPECT_EQ(screen.bells(), 0);
  EXPECT_TRUE(test::sameSettings(screen.settings(), screen.settingsBefore()));
  EXPECT_EQ(screen.unread(), static_cast<int>(options.typedAhead.size()));
}

}  // namespace
}  // namespace kelpra
