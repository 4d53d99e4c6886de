// The conversions of a command line in this process: the files in memory (or, where the
// standard channels must meet them, on the real system), the channels real descriptors.
#include "app/file_conversions.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/command_line_run.h"
#include "files/posix_file_system.h"
#include "tests/support/dialogue_texts.h"
#include "tests/support/in_temp_dir.h"
#include "tests/support/memory_file_system.h"
#include "tests/support/program_image.h"
#include "tests/support/test_files.h"

namespace kelpra {
namespace {

using test::kConverted;
using test::MemoryFileSystem;
using test::ProgramImage;
using test::readFile;
using test::TempDir;
using test::writeFile;
using Call = MemoryFileSystem::Call;

// A second program, so that no output can pass for another's, and its text.
const std::string kOtherImage = ProgramImage().line(20, "\x8c A=1").endLink().bytes();
// The blank after the keyword's byte in the image is kept besides the one that the keyword brings,
// hence two blanks after LET. The text ends in "0 " with no line end after it, so a second
// conversion to the same channel follows directly on that blank.
const std::string kOtherConverted = test::kHeader + "20 LET  A=1\r\n0 ";
// Its line and its link are built as in the good images, so that the 241 is what sets it apart and
// gets it rejected.
const std::string kMachineCode = ProgramImage(241).line(10, "A").endLink().bytes();

// The standard channels of a run as files of a directory of the test's own: the input from
// a file (or whatever the caller puts in its place), the output and the errors into files.
class Channels {
 public:
  // The input is written before it is opened for reading, so its descriptor starts at the first
  // byte. Nothing here checks the descriptors that open returns.
  explicit Channels(std::string_view input = "") {
    writeFile(dir_ / "input", input);
    channels_.input = ::open((dir_ / "input").c_str(), O_RDONLY);
    channels_.output = ::open((dir_ / "output").c_str(), O_WRONLY | O_CREAT, 0600);
    channels_.errors = ::open((dir_ / "errors").c_str(), O_WRONLY | O_CREAT, 0600);
  }
  // A copy would hold the same descriptor numbers, and both destructors would close them.
  Channels(const Channels&) = delete;
  Channels& operator=(const Channels&) = delete;
  // The body runs before the members are destroyed, so the descriptors are closed while dir_ still
  // exists.
  ~Channels() {
    for (const int descriptor : {channels_.input, channels_.output, channels_.errors}) {
      ::close(descriptor);
    }
  }

  // Puts another descriptor in a channel's place; the channel takes it over.
  void replace(int& channel, int descriptor) {
    ::close(channel);
    // The reference is to a member of channels_, so the destructor closes the new descriptor; the
    // caller must not close it as well.
    channel = descriptor;
  }

  // Not const, because tests pass a member of the result, such as channels().input, to replace(),
  // which has to change the member itself.
  StandardChannels& channels() { return channels_; }
  // Reads the file by its name through an open of its own, so it can be called while the channel
  // is still open. After replace() has put another descriptor in the output's place, this still
  // reads the file in dir_, not the new target.
  std::string output() const { return readFile(dir_ / "output"); }
  std::string errors() const { return readFile(dir_ / "errors"); }

 private:
  TempDir dir_;
  StandardChannels channels_;
};

// The false is the flag that each() calls keepExisting.
Conversions toStandardOutput(std::vector<std::string> files) {
  return {ToStandardOutput{}, false, std::move(files)};
}
Conversions into(const std::string& output, std::vector<std::string> files) {
  return {ToNamedOutput{output}, false, std::move(files)};
}
Conversions each(std::vector<std::string> files, bool keepExisting = false) {
  return {ToFilesBeside{}, keepExisting, std::move(files)};
}

// One run over files in memory: the files before it, what it is asked, and what it must
// give: its outcome, the texts on standard output, the messages, and the files after it (a
// file not named there must be as it was, and no other file may appear).
struct ConversionCase {
  // Goes into the trace of a failed check, since many cases run inside one test.
  const char* what;
  std::map<std::string, std::string> files;
  Conversions conversions;
  RunOutcome outcome;
  std::string output;
  std::string errors;
  // Holds just the differences: an older text that is replaced is named here with its new bytes,
  // and an empty map says that the run changed nothing.
  std::map<std::string, std::string> after;
};

// Keeps no state between cases: check() makes a file system and channels of its own for each one.
class FileConversionsTest : public ::testing::Test {
 protected:
  void check(const ConversionCase& c) {
    SCOPED_TRACE(c.what);
    MemoryFileSystem fs;
    fs.addDirectory("sub");
    for (const auto& [name, bytes] : c.files) fs.addFile(name, bytes);
    Channels channels;
    EXPECT_EQ(convertFiles(c.conversions, fs, channels.channels()), c.outcome);
    EXPECT_EQ(channels.output(), c.output);
    EXPECT_EQ(channels.errors(), c.errors);
    // The files before the run are overlaid with the changes: a name in both maps takes the bytes
    // of after, a new name is added, the rest stay. With GAME.VZ and an old GAME.BAS before, and
    // GAME.BAS in after, two files are expected and one of them is new text.
    std::map<std::string, std::string> expected = c.files;
    for (const auto& [name, bytes] : c.after) expected[name] = bytes;
    std::map<std::string, std::string> found;
    for (const auto& name : fs.entriesOf(".")) {
      // The folder "sub" is among the entries too; it has no bytes and so drops out of the
      // comparison.
      if (const auto bytes = fs.bytesOf(name)) found[name] = *bytes;
    }
    // Here each entry is taken to be a file: a folder inside "sub" would have no bytes to
    // dereference.
    for (const auto& name : fs.entriesOf("sub")) found["sub/" + name] = *fs.bytesOf("sub/" + name);
    EXPECT_EQ(found, expected);
    // Holds for the rejected and failed conversions as well, so the paths that give up early must
    // close what they opened.
    EXPECT_EQ(fs.openHandles(), 0u);
  }
};

TEST_F(FileConversionsTest, EachFileIsTriedAndEachOneNotConvertedIsTold) {
  const std::map<std::string, std::string> archive = {
      {"GAME.VZ", test::smallImage()}, {"other.vz", kOtherImage},
      {"CODE.VZ", kMachineCode},       {"EMPTY.VZ", ""},
      {"GAME.BAS", "an older text"},
  };
  // The outcome is the worst that happened to any FILE: one failure among two conversions and two
  // rejections makes the run Failed, and a rejection alone makes it Rejected. The counting line
  // comes when several FILEs were given and not all went well, and its numbers add up to the
  // FILEs: 2 + 2 + 1 for the five of the second case. A file left alone under -n is no failure,
  // and is counted in a part of the line that appears just when there is one.
  const ConversionCase cases[] = {
      {"two programs to standard output, one after the other",
       archive,
       toStandardOutput({"GAME.VZ", "other.vz"}),
       RunOutcome::Converted,
       kConverted + kOtherConverted,
       "",
       {}},
      {"a rejected and a missing file among good ones",
       archive,
       toStandardOutput({"CODE.VZ", "GAME.VZ", "gone.vz", "EMPTY.VZ", "other.vz"}),
       RunOutcome::Failed,
       kConverted + kOtherConverted,
       "kelpra: CODE.VZ: not a .VZ BASIC program image\n"
       "kelpra: gone.vz: File not found\n"
       "kelpra: EMPTY.VZ: not a .VZ BASIC program image\n"
       "kelpra: 2 converted, 2 rejected, 1 failed\n",
       {}},
      {"one rejected file: no counting line",
       archive,
       toStandardOutput({"CODE.VZ"}),
       RunOutcome::Rejected,
       "",
       "kelpra: CODE.VZ: not a .VZ BASIC program image\n",
       {}},
      {"rejected files without a failure",
       archive,
       each({"CODE.VZ", "GAME.VZ"}),
       RunOutcome::Rejected,
       "",
       "kelpra: CODE.VZ: not a .VZ BASIC program image\n"
       "kelpra: 1 converted, 1 rejected, 0 failed\n",
       {{"GAME.BAS", kConverted}}},
      {"names as given: no lookup without regard to case",
       archive,
       each({"game.vz", "OTHER.VZ"}),
       RunOutcome::Failed,
       "",
       "kelpra: game.vz: File not found\n"
       "kelpra: OTHER.VZ: File not found\n"
       "kelpra: 0 converted, 0 rejected, 2 failed\n",
       {}},
      {"-o over an older text",
       archive,
       into("GAME.BAS", {"GAME.VZ"}),
       RunOutcome::Converted,
       "",
       "",
       {{"GAME.BAS", kConverted}}},
      {"-o with a rejected input leaves the output alone",
       archive,
       into("GAME.BAS", {"CODE.VZ"}),
       RunOutcome::Rejected,
       "",
       "kelpra: CODE.VZ: not a .VZ BASIC program image\n",
       {}},
      {"-o with a missing input makes no output",
       archive,
       into("NEW.BAS", {"gone.vz"}),
       RunOutcome::Failed,
       "",
       "kelpra: gone.vz: File not found\n",
       {}},
      {"-o naming the input",
       archive,
       into("GAME.VZ", {"GAME.VZ"}),
       RunOutcome::Failed,
       "",
       "kelpra: GAME.VZ: File already open\n",
       {}},
      {"-o naming the input in another case",
       archive,
       into("game.VZ", {"GAME.VZ"}),
       RunOutcome::Failed,
       "",
       "kelpra: game.VZ: File already open\n",
       {}},
      {"-e: each beside its file, in its case",
       archive,
       each({"GAME.VZ", "other.vz"}),
       RunOutcome::Converted,
       "",
       "",
       {{"GAME.BAS", kConverted}, {"other.bas", kOtherConverted}}},
      {"-e into a folder's file",
       {{"sub/A.VZ", kOtherImage}},
       each({"sub/A.VZ"}),
       RunOutcome::Converted,
       "",
       "",
       {{"sub/A.BAS", kOtherConverted}}},
      {"-e: two files whose outputs differ only in case: the first is written",
       {{"game.vz", test::smallImage()}, {"GAME.VZ", kOtherImage}},
       each({"game.vz", "GAME.VZ"}),
       RunOutcome::Failed,
       "",
       "kelpra: GAME.BAS: File already open\n"
       "kelpra: 1 converted, 0 rejected, 1 failed\n",
       {{"game.bas", kConverted}}},
      {"-e: an output that is one of the files is never written",
       {{"GAME.VZ", test::smallImage()}, {"GAME.BAS", "a text given as a file"}},
       each({"GAME.VZ", "GAME.BAS"}),
       RunOutcome::Failed,
       "",
       "kelpra: GAME.BAS: File already open\n"
       "kelpra: GAME.BAS: not a .VZ BASIC program image\n"
       "kelpra: 0 converted, 1 rejected, 1 failed\n",
       {}},
      {"-e: a FILE given twice is converted once",
       {{"GAME.VZ", test::smallImage()}},
       each({"GAME.VZ", "./GAME.VZ"}),
       RunOutcome::Failed,
       "",
       "kelpra: ./GAME.BAS: File already open\n"
       "kelpra: 1 converted, 0 rejected, 1 failed\n",
       {{"GAME.BAS", kConverted}}},
      {"-e: the output of a rejected file is free for the next",
       {{"a.vz", kMachineCode}, {"A.VZ", test::smallImage()}},
       each({"a.vz", "A.VZ"}),
       RunOutcome::Rejected,
       "",
       "kelpra: a.vz: not a .VZ BASIC program image\n"
       "kelpra: 1 converted, 1 rejected, 0 failed\n",
       {{"A.BAS", kConverted}}},
      {"-n leaves an output that exists alone, its file not even read",
       {{"GAME.VZ", test::smallImage()}, {"GAME.BAS", "kept"}, {"other.vz", kOtherImage}},
       each({"GAME.VZ", "other.vz"}, true),
       RunOutcome::Converted,
       "",
       "",
       {{"other.bas", kOtherConverted}}},
      {"-n: the files left alone are counted when the line is due",
       {{"GAME.VZ", test::smallImage()}, {"GAME.BAS", "kept"}, {"CODE.VZ", kMachineCode}},
       each({"GAME.VZ", "CODE.VZ"}, true),
       RunOutcome::Rejected,
       "",
       "kelpra: CODE.VZ: not a .VZ BASIC program image\n"
       "kelpra: 0 converted, 1 rejected, 0 failed, 1 left alone\n",
       {}},
      {"-n with -o",
       {{"GAME.VZ", test::smallImage()}, {"OUT", "kept"}},
       {ToNamedOutput{"OUT"}, true, {"GAME.VZ"}},
       RunOutcome::Converted,
       "",
       "",
       {}},
  };
  for (const auto& c : cases) check(c);
}

TEST_F(FileConversionsTest, FilesThatCannotBeReadOrWrittenAreToldByTheirNames) {
  // One file system serves all the cases, so each of them must leave it as it was for the next.
  MemoryFileSystem fs;
  fs.addFile("GAME.VZ", test::smallImage());
  // Mode 0200 lets the file be written but not read, and 0444 below is the reverse: one spoils an
  // input, the other an output.
  fs.addFile("SECRET.VZ", test::smallImage(), 0200);
  fs.addFile("LOCKED.BAS", "kept", 0444);
  fs.addDirectory("DIR.VZ");
  fs.addOther("DEVICE");
  // As an output this leads to GAME.VZ itself, so it must be refused although the two names have
  // nothing in common.
  fs.addLink("LINK.BAS", "GAME.VZ");
  const struct {
    Conversions conversions;
    // The name told is that of the side at fault, the input in the first five cases and the output
    // in the last four. With a single FILE there is no counting line.
    std::string errors;
  } cases[] = {
      {into("OUT.BAS", {"SECRET.VZ"}), "kelpra: SECRET.VZ: Path/File access error\n"},
      {into("OUT.BAS", {"DIR.VZ"}), "kelpra: DIR.VZ: Path/File access error\n"},
      {into("OUT.BAS", {"DEVICE"}), "kelpra: DEVICE: Bad file mode\n"},
      {into("OUT.BAS", {"nowhere/GAME.VZ"}), "kelpra: nowhere/GAME.VZ: Path not found\n"},
      {into("OUT.BAS", {""}), "kelpra: : Bad file name or number\n"},
      {into("LOCKED.BAS", {"GAME.VZ"}), "kelpra: LOCKED.BAS: Path/File access error\n"},
      {into("DEVICE", {"GAME.VZ"}), "kelpra: DEVICE: Bad file mode\n"},
      {into("LINK.BAS", {"GAME.VZ"}), "kelpra: LINK.BAS: File already open\n"},
      {into("nowhere/OUT.BAS", {"GAME.VZ"}), "kelpra: nowhere/OUT.BAS: Path not found\n"},
  };
  for (const auto& c : cases) {
    // New channels for each case, so that the errors read below are those of this run alone.
    Channels channels;
    EXPECT_EQ(convertFiles(c.conversions, fs, channels.channels()), RunOutcome::Failed);
    EXPECT_EQ(channels.errors(), c.errors);
    // A refused input must be found out before the output is made, or an empty OUT.BAS would be
    // left behind.
    EXPECT_FALSE(fs.bytesOf("OUT.BAS"));
  }
  EXPECT_EQ(fs.bytesOf("LOCKED.BAS"), "kept");
  EXPECT_EQ(fs.bytesOf("GAME.VZ"), test::smallImage());
  EXPECT_EQ(fs.openHandles(), 0u);
}

// A failure of the walk is told of the file that failed: the output when one of its writes
// failed, else the input; and the next FILE is converted all the same.
TEST_F(FileConversionsTest, AFailureDuringTheWalkIsToldOfTheFileThatFailed) {
  // Long enough for the walk to need more than one read and one write; with a single call of each,
  // the fault below would not come.
  const std::string big = ProgramImage().line(10, std::string(100000, 'A')).endLink().bytes();
  const struct {
    const char* what;
    Call call;
    const char* path;
    // The errno that the call reports; the texts beside it show ENOSPC told as a full disk and EIO
    // as a device error.
    int error;
    std::string errors;
  } cases[] = {
      {"the output's medium full", Call::Write, "BIG.BAS", ENOSPC, "kelpra: BIG.BAS: Disk full\n"},
      {"the input's medium failing", Call::Read, "BIG.VZ", EIO,
       "kelpra: BIG.VZ: Device I/O error\n"},
      {"the output's close failing", Call::Close, "BIG.BAS", EIO,
       "kelpra: BIG.BAS: Device I/O error\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryFileSystem fs;
    fs.addFile("BIG.VZ", big);
    // Stands after the failing file in the list, to show that the run goes on.
    fs.addFile("GAME.VZ", test::smallImage());
    // The first read takes the type byte, the first write the header line: the fault comes
    // later, in the walk.
    fs.fault = [&](Call call, std::size_t index, const std::string& path) {
      // The index counts calls from 0, so a write fails from index 1 on. A close is let fail at
      // any index, since a file opened once is closed once.
      const bool late = call == Call::Close || index > 0;
      // A result of 0 means no fault. The path is compared as well, so the calls for GAME.VZ and
      // GAME.BAS go through.
      return call == c.call && path == c.path && late ? c.error : 0;
    };
    Channels channels;
    EXPECT_EQ(convertFiles(each({"BIG.VZ", "GAME.VZ"}), fs, channels.channels()),
              RunOutcome::Failed);
    // The failed conversion counts once, and the line is due because two FILEs were given.
    EXPECT_EQ(channels.errors(), c.errors + "kelpra: 1 converted, 0 rejected, 1 failed\n");
    EXPECT_EQ(fs.bytesOf("GAME.BAS"), kConverted);
    EXPECT_EQ(fs.openHandles(), 0u);
  }
}

// The FILEs are looked up as the run starts: one replaced before its turn is refused, and its
// output left alone.
TEST_F(FileConversionsTest, AFileReplacedBeforeItsTurnIsRefused) {
  MemoryFileSystem fs;
  fs.addFile("A.VZ", test::smallImage());
  fs.addFile("B.VZ", test::smallImage());
  // Keeps the exchange to one time, however often A.VZ is opened.
  bool replaced = false;
  // The hook sees the calls as they happen, which makes it the place to change the files in the
  // middle of a run.
  fs.fault = [&](Call call, std::size_t, const std::string& path) {
    // By the time A.VZ is opened for its conversion, B.VZ must have been looked up already; that
    // is the order this test depends on.
    if (call == Call::Open && path == "A.VZ" && !replaced) {
      replaced = true;
      fs.remove("B.VZ");
      // The new file is a good program under the same name, so the refusal can come only from its
      // being another file, not from its contents.
      fs.addFile("B.VZ", kOtherImage);
    }
    // No call fails by itself here: the error told for B.VZ is the program's own finding.
    return 0;
  };
  Channels channels;
  EXPECT_EQ(convertFiles(each({"A.VZ", "B.VZ"}), fs, channels.channels()), RunOutcome::Failed);
  EXPECT_EQ(channels.errors(),
            "kelpra: B.VZ: Path/File access error\n"
            "kelpra: 1 converted, 0 rejected, 1 failed\n");
  EXPECT_EQ(fs.bytesOf("A.BAS"), kConverted);
  EXPECT_FALSE(fs.bytesOf("B.BAS"));
}

TEST_F(FileConversionsTest, StandardInputIsAFileOrAPipe) {
  MemoryFileSystem fs;
  {
    // The images and outputs of this test's file system are in memory, but "-" is read from the
    // real descriptor of the channels.
    Channels fromFile(test::smallImage());
    EXPECT_EQ(convertFiles(toStandardOutput({"-"}), fs, fromFile.channels()),
              RunOutcome::Converted);
    EXPECT_EQ(fromFile.output(), kConverted);
    EXPECT_EQ(fromFile.errors(), "");
  }
  {
    // Bigger than a pipe holds: it is read while it is written.
    const std::string big = ProgramImage().line(10, std::string(200000, 'A')).endLink().bytes();
    Channels fromPipe;
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    fromPipe.replace(fromPipe.channels().input, pipe[0]);
    // The writing needs a process of its own: a write of more than the pipe holds waits for a
    // reader, and in a single process the reading would not have begun.
    const pid_t writer = ::fork();
    // The child leaves by _exit, so it runs neither the rest of the tests nor the destructors of
    // the objects it shares with the parent. The parent closes its own writing end, without which
    // the input would not come to an end after the child has gone.
    if (writer == 0) {
      ::close(pipe[0]);
      // On a blocking pipe one write returns when all bytes are taken, so no loop is needed for
      // the 200000 and more.
      const bool written =
          ::write(pipe[1], big.data(), big.size()) == static_cast<ssize_t>(big.size());
      ::_exit(written ? 0 : 1);
    }
    ::close(pipe[1]);
    // Not used by the conversion that follows, but by the run after it, which names it beside "-".
    fs.addFile("GAME.VZ", test::smallImage());
    EXPECT_EQ(convertFiles(into("OUT.BAS", {"-"}), fs, fromPipe.channels()), RunOutcome::Converted);
    ::waitpid(writer, nullptr, 0);
    EXPECT_EQ(fs.bytesOf("OUT.BAS"), test::kHeader + "10 " + std::string(200000, 'A') + "\r\n0 ");
    // Read to its end once, the pipe gives nothing the second time.
    Channels again;
    // With its writing end closed and nothing written, this pipe is at its end from the first
    // read.
    int drained[2];
    ASSERT_EQ(::pipe(drained), 0);
    ::close(drained[1]);
    again.replace(again.channels().input, drained[0]);
    // Empty input is a rejection and not a failure, just like an empty file, and the FILE after it
    // is still converted.
    EXPECT_EQ(convertFiles(toStandardOutput({"-", "GAME.VZ"}), fs, again.channels()),
              RunOutcome::Rejected);
    EXPECT_EQ(again.output(), kConverted);
    // Messages say "standard input" where the command line says "-".
    EXPECT_EQ(again.errors(),
              "kelpra: standard input: not a .VZ BASIC program image\n"
              "kelpra: 1 converted, 1 rejected, 0 failed\n");
  }
  // Nothing is read from a terminal or another device, nor from a directory.
  const struct {
    const char* path;
    // O_DIRECTORY makes the open itself fail if the path is no folder, so that case is sure to
    // test one.
    int flags;
    const char* errors;
  } refused[] = {
      {"/dev/null", O_RDONLY, "kelpra: standard input: Bad file mode\n"},
      {"/dev/zero", O_RDONLY, "kelpra: standard input: Bad file mode\n"},
      {"/", O_RDONLY | O_DIRECTORY, "kelpra: standard input: Path/File access error\n"},
  };
  for (const auto& r : refused) {
    Channels channels;
    // The new descriptor passes to the channels, which close it at the end of the turn.
    channels.replace(channels.channels().input, ::open(r.path, r.flags));
    EXPECT_EQ(convertFiles(into("NEW.BAS", {"-"}), fs, channels.channels()), RunOutcome::Failed);
    EXPECT_EQ(channels.errors(), r.errors) << r.path;
  }
  // Checked once for all three, as they share the file system and name the same output.
  EXPECT_FALSE(fs.bytesOf("NEW.BAS"));
}

using StandardOutputTest = test::InTempDir;

// Standard output is an output like the others: never one of the FILEs, whatever its name.
TEST_F(StandardOutputTest, AFileThatStandardOutputWritesIsNotConverted) {
  writeFile("GAME.VZ", test::smallImage());
  writeFile("OTHER.VZ", kOtherImage);
  // A second name for the same file, not a link that could be followed: comparing names or
  // resolved paths would not show that the two are one.
  ASSERT_EQ(::link("GAME.VZ", "HARD.VZ"), 0);
  PosixFileSystem fs;
  {
    Channels channels;
    // Appending keeps the image whole, and what is written lands after it. Without O_APPEND the
    // first write would start at offset 0 and overwrite the program.
    channels.replace(channels.channels().output, ::open("GAME.VZ", O_WRONLY | O_APPEND));
    EXPECT_EQ(convertFiles(toStandardOutput({"HARD.VZ", "OTHER.VZ"}), fs, channels.channels()),
              RunOutcome::Failed);
    EXPECT_EQ(channels.errors(),
              "kelpra: HARD.VZ: File already open\n"
              "kelpra: 1 converted, 0 rejected, 1 failed\n");
    // The image is unchanged at the front and is followed by the text of OTHER.VZ alone, so
    // nothing was written for HARD.VZ.
    EXPECT_EQ(readFile("GAME.VZ"), test::smallImage() + kOtherConverted);
  }
  {
    // Standard input and output the same file.
    Channels channels;
    // The block above must have left OTHER.VZ as it was, for it serves here as input and output
    // and is compared with its first bytes.
    channels.replace(channels.channels().input, ::open("OTHER.VZ", O_RDONLY));
    channels.replace(channels.channels().output, ::open("OTHER.VZ", O_WRONLY | O_APPEND));
    EXPECT_EQ(convertFiles(toStandardOutput({"-"}), fs, channels.channels()), RunOutcome::Failed);
    EXPECT_EQ(channels.errors(), "kelpra: standard input: File already open\n");
    EXPECT_EQ(readFile("OTHER.VZ"), kOtherImage);
  }
}

TEST_F(StandardOutputTest, AFailedWriteToStandardOutputIsToldAndTheNextFileTried) {
  writeFile("GAME.VZ", test::smallImage());
  writeFile("CODE.VZ", kMachineCode);
  PosixFileSystem fs;
  Channels channels;
  // On Linux this device opens like any other, but a write to it fails with ENOSPC, so the error
  // comes when the text is written and not before.
  channels.replace(channels.channels().output, ::open("/dev/full", O_WRONLY));
  EXPECT_EQ(
      convertFiles(toStandardOutput({"GAME.VZ", "CODE.VZ", "GAME.VZ"}), fs, channels.channels()),
      RunOutcome::Failed);
  // CODE.VZ is told by its own name because it is rejected before anything is written. The second
  // GAME.VZ is tried afresh, and the counts add up to the three FILEs: 0 + 1 + 2.
  EXPECT_EQ(channels.errors(),
            "kelpra: standard output: Disk full\n"
            "kelpra: CODE.VZ: not a .VZ BASIC program image\n"
            "kelpra: standard output: Disk full\n"
            "kelpra: 0 converted, 1 rejected, 2 failed\n");
}

// A reader that has gone ends the run at once and quietly, as the signal of a closed pipe
// would, which the process then dies of.
TEST_F(StandardOutputTest, AClosedPipeEndsTheRunQuietly) {
  writeFile("GAME.VZ", test::smallImage());
  writeFile("CODE.VZ", kMachineCode);
  PosixFileSystem fs;
  Channels channels;
  int pipe[2];
  // With the reading end closed before the run, the first write to the pipe already finds no
  // reader.
  ASSERT_EQ(::pipe(pipe), 0);
  ::close(pipe[0]);
  channels.replace(channels.channels().output, pipe[1]);
  // CODE.VZ would give a message if the run went on to it, so the empty errors below show that it
  // stopped at the first FILE.
  const ProgramEnd end = runCommandLine({"GAME.VZ", "CODE.VZ", "GAME.VZ"}, fs, channels.channels());
  // The signal is handed back in the result instead of being raised in here, where it would end
  // the test process.
  EXPECT_EQ(end.signal, SIGPIPE);
  EXPECT_EQ(channels.errors(), "");
  // The run's own handling is gone again.
  struct sigaction now {};
  ::sigaction(SIGPIPE, nullptr, &now);
  // The default action has to be in place again for the signal to end a process that raises it.
  EXPECT_EQ(now.sa_handler, SIG_DFL);
}

TEST_F(StandardOutputTest, HelpVersionAndUsage) {
  // The folder holds none of the files named below; the errors speak of the arguments alone, since
  // a bad command line is told before any file is looked for.
  PosixFileSystem fs;
  const struct {
    std::vector<std::string> arguments;
    // Help and version count as Converted, the outcome of a run in which nothing went wrong.
    RunOutcome outcome;
    std::string output;
    std::string errors;
  } cases[] = {
      {{"--help"}, RunOutcome::Converted, helpText(), ""},
      {{"--version"}, RunOutcome::Converted, versionText() + "\n", ""},
      {{"--bogus", "GAME.VZ"},
       RunOutcome::Failed,
       "",
       "kelpra: unknown option --bogus\n" + std::string(kUsageLine) + "\n"},
      {{"-o", "A", "B", "C"},
       RunOutcome::Failed,
       "",
       "kelpra: -o takes one FILE only\n" + std::string(kUsageLine) + "\n"},
  };
  // In the last case -o takes A as its output, which leaves B and C as two FILEs, one too many.
  for (const auto& c : cases) {
    Channels channels;
    const ProgramEnd end = runCommandLine(c.arguments, fs, channels.channels());
    EXPECT_EQ(end.outcome, c.outcome);
    // Zero means that the process is to end with an ordinary exit status and not by a signal.
    EXPECT_EQ(end.signal, 0);
    EXPECT_EQ(channels.output(), c.output);
    EXPECT_EQ(channels.errors(), c.errors);
  }
}

}  // namespace
}  // namespace kelpra
