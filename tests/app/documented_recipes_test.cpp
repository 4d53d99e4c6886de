// What the README and the manual page tell a script writer, kept true: the commands of the
// quick start and of the examples run as printed, the loop over a folder runs as printed on
// names as real archives have them, the options and the usage are the program's own, and the
// tables of failure messages hold the program's own texts.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/command_line_run.h"
#include "converter/detokeniser.h"
#include "converter/vz_image.h"
#include "core/failure_table.h"
#include "tests/support/memory_file.h"
#include "tests/support/program_image.h"
#include "tests/support/program_run.h"
#include "tests/support/test_files.h"

namespace kelpra {
namespace {

using test::ProgramImage;
using test::readFile;
using test::TempDir;
using test::writeFile;

std::string readme() {
  return readFile(KELPRA_SOURCE_DIR "/README.md");
}
std::string manualPage() {
  return readFile(KELPRA_SOURCE_DIR "/doc/kelpra.1");
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The README's shell block that holds the text, without its comment lines.
std::string readmeBlockWith(std::string_view text) {
  const std::string markdown = readme();
  for (std::size_t start = markdown.find("```sh\n"); start != std::string::npos;
       start = markdown.find("```sh\n", start + 1)) {
    const std::size_t body = start + 6;
    const std::string block = markdown.substr(body, markdown.find("```", body) - body);
    if (block.find(text) == std::string::npos) continue;
    std::string code;
    for (const auto& line : linesOf(block)) {
      if (line.rfind('#', 0) != 0) code += line + "\n";
    }
    return code;
  }
  return "";
}

// The text of the manual page with its escapes read: the characters they stand for, and no
// change of font.
std::string readEscapes(std::string text) {
  const std::pair<const char*, const char*> escapes[] = {
      {"\\fB", ""},    {"\\fI", ""}, {"\\fR", ""},  {"\\fP", ""}, {"\\(aq", "'"},
      {"\\(dq", "\""}, {"\\-", "-"}, {"\\e", "\\"}, {"\\&", ""}};
  for (const auto& [escape, character] : escapes) {
    for (std::size_t at = text.find(escape); at != std::string::npos; at = text.find(escape, at)) {
      text.replace(at, std::string_view(escape).size(), character);
      at += std::string_view(character).size();
    }
  }
  return text;
}

// The manual page's block of unfilled lines that holds the text, with its escapes read.
std::string manualBlockWith(std::string_view text) {
  const std::string page = manualPage();
  for (std::size_t start = page.find("\n.nf\n"); start != std::string::npos;
       start = page.find("\n.nf\n", start + 1)) {
    const std::size_t body = start + 5;
    const std::string block = page.substr(body, page.find("\n.fi\n", body) - body + 1);
    if (block.find(text) != std::string::npos) return readEscapes(block);
  }
  return "";
}

// The lines of a section of the manual page, from its .SH line to the next.
std::vector<std::string> manualSection(std::string_view name) {
  const std::string page = manualPage();
  const std::size_t start = page.find(".SH " + std::string(name) + "\n");
  if (start == std::string::npos) return {};
  const std::size_t end = page.find("\n.SH ", start + 1);
  std::vector<std::string> lines = linesOf(page.substr(start, end - start));
  lines.erase(lines.begin());
  return lines;
}

// A line of the manual page as it reads: a font macro's arguments (quoted or not) joined as
// the macro joins them, its escapes read.
std::string asRead(const std::string& line) {
  if (line.empty() || line[0] != '.') return readEscapes(line);
  std::string text;
  bool quoted = false;
  for (std::size_t i = line.find(' ') == std::string::npos ? line.size() : line.find(' ') + 1;
       i < line.size(); ++i) {
    if (line[i] == '"') {
      quoted = !quoted;
    } else if (line[i] != ' ' || quoted) {
      text += line[i];
    }
  }
  return readEscapes(text);
}

// The output a run writes for the image.
std::string converted(const std::string& image) {
  const test::MemoryFile input(image);
  const test::MemoryFile output{std::string(kHeaderLine)};
  detokenise(input, output);
  return output.bytes();
}

TEST(Recipes, TheFolderLoopConvertsEveryNameAnArchiveHas) {
  const std::string loop = readmeBlockWith("for vz in");
  ASSERT_FALSE(loop.empty()) << "the README has no loop over a folder";
  const TempDir dir;
  const std::string bin = dir / "bin";
  const std::string archive = dir / "archive";
  ASSERT_EQ(::mkdir(bin.c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(archive.c_str(), 0755), 0);
  ASSERT_EQ(::symlink(test::kelpraBinary().c_str(), (bin + "/kelpra").c_str()), 0);

  // Each program its own, so that no output can pass for another's.
  const std::vector<std::string> programs = {
      "Title (1984)(Publisher, A).vz",
      " Outer Blanks .VZ",
      "Bracket [a] {b}.vz",
      "Quote\"d.vz",
      "\"Starts quoted\".vz",
      "semi;colon=plus+ & $HOME.vz",
      "lower.Vz",
  };
  std::map<std::string, std::string> expected;
  for (std::size_t i = 0; i < programs.size(); ++i) {
    const std::string image =
        ProgramImage().line(10 * (i + 1), "A=" + std::to_string(i)).endLink().bytes();
    writeFile(archive + "/" + programs[i], image);
    const std::string& name = programs[i];
    expected[name.substr(0, name.rfind('.')) + ".bas"] = converted(image);
  }
  writeFile(archive + "/machine.vz", ProgramImage(241).line(10, "A").endLink().bytes());
  const std::string olderConversion = std::string(kHeaderLine) + "10 OLD\r\n0 ";
  writeFile(archive + "/machine.bas", olderConversion);
  // An older conversion is replaced; names whose outputs differ only in case, and a file
  // that is no conversion where an output would go, are left alone.
  const std::string again = ProgramImage().line(5, "AGAIN").endLink().bytes();
  writeFile(archive + "/again.vz", again);
  writeFile(archive + "/Again.bas", olderConversion);
  expected["Again.bas"] = converted(again);
  for (const auto& name : {"clash.vz", "CLASH.VZ", "Prog.VZ", "Hand.vz"}) {
    writeFile(archive + "/" + name, test::smallImage());
  }
  const std::map<std::string, std::string> handWritten = {{"prog.bas", "10 PRINT \"MINE\""},
                                                          {"Hand.bas", "written by hand"}};
  for (const auto& [name, bytes] : handWritten) writeFile(archive + "/" + name, bytes);
  writeFile(archive + "/empty.vz", "");
  // Names that no reply can give, each beside the file that its reply would give instead,
  // which must stay as it is.
  const std::string longName = std::string(250, 'L') + ".vz";
  const std::vector<std::string> ungivable = {"Both, \"bad\".vz", "ctl\001x.vz", "tab\tx.vz",
                                              "line\nfeed.vz", longName};
  for (const auto& name : ungivable) writeFile(archive + "/" + name, test::smallImage());
  const std::map<std::string, std::string> bystanders = {
      {"line", test::smallImage()},
      {std::string(250, 'L') + ".ba", "kept"},
  };
  for (const auto& [name, bytes] : bystanders) writeFile(archive + "/" + name, bytes);

  const std::vector<std::string> before = test::filesIn(archive);
  const std::string script = dir / "loop.sh";
  writeFile(script, "#!/bin/sh\nPATH='" + bin + "':\"$PATH\"\n" + loop);
  ASSERT_EQ(::chmod(script.c_str(), 0755), 0);
  const auto result = test::runProgram(script, "", archive);
  EXPECT_EQ(result.exitStatus, 0) << result.output;

  std::string sayings =
      "not a BASIC program, left alone: empty.vz\n"
      "not a BASIC program, left alone: machine.vz\n";
  for (const auto& name : programs) sayings += "converted: " + name + "\n";
  for (const auto& name : ungivable) sayings += "cannot be given, left alone: " + name + "\n";
  sayings +=
      "converted: again.vz\n"
      "its output is another's too, left alone: clash.vz\n"
      "its output is another's too, left alone: CLASH.VZ\n"
      "its output would replace prog.bas, left alone: Prog.VZ\n"
      "its output would replace Hand.bas, left alone: Hand.vz\n";
  // A name with a line feed is said on two lines.
  std::vector<std::string> said = linesOf(result.output);
  std::vector<std::string> expectedLines = linesOf(sayings);
  std::sort(said.begin(), said.end());
  std::sort(expectedLines.begin(), expectedLines.end());
  EXPECT_EQ(said, expectedLines);
  for (const auto& [name, bytes] : bystanders) {
    EXPECT_EQ(readFile(archive + "/" + name), bytes) << name;
  }

  for (const auto& [name, text] : expected) {
    EXPECT_TRUE(test::fileExists(archive + "/" + name)) << name;
    if (test::fileExists(archive + "/" + name)) {
      EXPECT_EQ(readFile(archive + "/" + name), text) << name;
    }
  }
  EXPECT_EQ(readFile(archive + "/machine.bas"), olderConversion);
  for (const auto& [name, bytes] : handWritten) {
    EXPECT_EQ(readFile(archive + "/" + name), bytes) << name;
  }
  // Nothing else was made: no output for the rejected files, nor for the names that cannot
  // be given.
  std::vector<std::string> after = before;
  for (const auto& [name, text] : expected) {
    if (std::find(after.begin(), after.end(), name) == after.end()) after.push_back(name);
  }
  std::sort(after.begin(), after.end());
  EXPECT_EQ(test::filesIn(archive), after);
}

TEST(Recipes, TheManualPageShowsTheReadmesLoop) {
  const std::string loop = readmeBlockWith("for vz in");
  ASSERT_FALSE(loop.empty());
  EXPECT_EQ(manualBlockWith("for vz in"), loop);
}

// The rows "| 52 | Bad file name or number | ... |" of the README's table of failures.
std::map<int, std::string> readmeFailureRows() {
  std::map<int, std::string> rows;
  const std::regex row(R"(^\| (\d+) \| ([^|]+?) \| .*\|$)");
  for (const auto& line : linesOf(readme())) {
    std::smatch match;
    if (std::regex_match(line, match, row)) rows[std::stoi(match[1])] = match[2];
  }
  return rows;
}

TEST(Recipes, TheTablesOfFailuresHoldTheProgramsMessages) {
  const std::map<int, std::string> rows = readmeFailureRows();
  const std::set<int> listed = {7, 52, 53, 54, 55, 61, 62, 63, 64, 67, 70, 75, 76};
  for (const int number : listed) EXPECT_EQ(rows.count(number), 1u) << number;
  for (const auto& [number, message] : rows) {
    EXPECT_EQ(failureText(number), message) << number;
  }
  // The manual page names the same messages, each under .TP as .B.
  const std::string page = manualPage();
  const std::size_t start = page.find(".SH DIAGNOSTICS");
  ASSERT_NE(start, std::string::npos);
  const std::string section = page.substr(start, page.find(".SH ", start + 1) - start);
  std::set<std::string> named;
  const std::vector<std::string> lines = linesOf(section);
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    if (lines[i] == ".TP" && lines[i + 1].rfind(".B ", 0) == 0)
      named.insert(lines[i + 1].substr(3));
  }
  std::set<std::string> messages;
  for (const auto& [number, message] : rows) messages.insert(message);
  EXPECT_EQ(named, messages);
}

// A folder for the commands that the documentation shows: GAME.VZ, its packed copy, a long
// program and two more programs in lower case.
struct ExampleFolder {
  ExampleFolder() {
    writeFile(dir / "GAME.VZ", test::smallImage());
    writeFile(dir / "BIG.VZ", big);
    writeFile(dir / "one.vz", one);
    writeFile(dir / "two.vz", two);
    const std::string bin = dir / "bin";
    ::mkdir(bin.c_str(), 0755);
    ::symlink(test::kelpraBinary().c_str(), (bin + "/kelpra").c_str());
    path = "PATH='" + bin + "':\"$PATH\"\n";
  }
  // Runs the commands as a script; its status, and what it wrote.
  test::ProgramResult run(const std::string& commands) const {
    test::RunOptions options;
    options.arguments = {"-c", path + commands};
    return test::runProgram("/bin/sh", "", dir.path(), options);
  }

  TempDir dir;
  std::string path;
  std::string big = [] {
    ProgramImage image;
    for (unsigned number = 1; number <= 100; ++number) image.line(number, "\xb2 \"A LINE\"");
    return image.endLink().bytes();
  }();
  std::string one = ProgramImage().line(1, "A=1").endLink().bytes();
  std::string two = ProgramImage().line(2, "B=2").endLink().bytes();
};

TEST(Recipes, TheQuickStartRunsAsPrinted) {
  const std::string commands = readmeBlockWith("kelpra -e *.vz");
  ASSERT_FALSE(commands.empty()) << "the README has no quick start";
  const std::vector<std::string> lines = linesOf(commands);
  ASSERT_GE(lines.size(), 3u);
  // The commands come first, each with its comment.
  const auto command = [](const std::string& line) {
    const std::string code = line.substr(0, line.find('#'));
    return code.substr(0, code.find_last_not_of(' ') + 1);
  };
  EXPECT_EQ(command(lines[0]), "kelpra GAME.VZ");
  EXPECT_EQ(command(lines[1]), "kelpra -o GAME.BAS GAME.VZ");
  EXPECT_EQ(command(lines[2]), "kelpra -e *.vz");
  const ExampleFolder folder;
  const auto result = folder.run("set -e\n" + commands);
  EXPECT_EQ(result.exitStatus, 0) << result.errors;
  EXPECT_EQ(result.output, converted(test::smallImage()));
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(readFile(folder.dir / "GAME.BAS"), converted(test::smallImage()));
  EXPECT_EQ(readFile(folder.dir / "one.bas"), converted(folder.one));
  EXPECT_EQ(readFile(folder.dir / "two.bas"), converted(folder.two));
}

TEST(Recipes, TheManualPagesExamplesWithNamesRunAsPrinted) {
  std::vector<std::string> commands;
  for (const auto& line : manualSection("EXAMPLES")) {
    const std::string read = readEscapes(line);
    if (read.rfind("$ ", 0) == 0 && std::regex_search(read, std::regex("kelpra [^>\\s]"))) {
      commands.push_back(read.substr(2));
    }
  }
  ASSERT_GE(commands.size(), 5u);
  const ExampleFolder folder;
  const auto packed = folder.run("gzip -c GAME.VZ > GAME.VZ.gz");
  if (packed.exitStatus != 0) GTEST_SKIP() << "gzip is not installed";
  for (const auto& command : commands) {
    const auto result = folder.run(command);
    EXPECT_EQ(result.exitStatus, 0) << command << ": " << result.errors;
    EXPECT_EQ(result.errors, "") << command;
  }
  // One file, a folder, a pipe.
  EXPECT_EQ(readFile(folder.dir / "GAME.BAS"), converted(test::smallImage()));
  EXPECT_EQ(readFile(folder.dir / "one.bas"), converted(folder.one));
  const auto head = folder.run(commands[3]);
  EXPECT_EQ(head.output.substr(0, head.output.find('\n') + 1), std::string(kHeaderLine));
}

// The options as the documentation heads them: "-o OUT, --output=OUT", "--version".
std::set<std::string> optionHeads() {
  std::set<std::string> heads;
  for (const CommandLineOption& option : commandLineOptions()) {
    const std::string argument = option.argument.empty() ? "" : std::string(option.argument);
    std::string head;
    if (option.letter != 0) {
      head = std::string("-") + option.letter + (argument.empty() ? "" : " " + argument) + ", ";
    }
    head += "--" + std::string(option.name) + (argument.empty() ? "" : "=" + argument);
    heads.insert(head);
  }
  return heads;
}

TEST(Recipes, TheUsageAndTheOptionsAreTheProgramsOwn) {
  // The manual page: the options under .TP, the usage as the synopsis's first form, the
  // version in the title.
  std::set<std::string> manual;
  const std::vector<std::string> options = manualSection("OPTIONS");
  for (std::size_t i = 0; i + 1 < options.size(); ++i) {
    if (options[i] == ".TP") manual.insert(asRead(options[i + 1]));
  }
  EXPECT_EQ(manual, optionHeads());
  const std::vector<std::string> synopsis = manualSection("SYNOPSIS");
  std::string form;
  for (const auto& line : synopsis) {
    if (line == ".br") break;
    form += (form.empty() ? "" : " ") + asRead(line);
  }
  EXPECT_EQ("usage: " + form, kUsageLine);
  EXPECT_EQ(manualPage().rfind(".TH KELPRA 1 ", 0), 0u);
  EXPECT_NE(manualPage().find("\"" + versionText() + "\""), std::string::npos);

  // The README: the rows of its table of options, "| `-o OUT`, `--output=OUT` | ... |".
  std::set<std::string> readmeHeads;
  const std::regex row(R"(^\| (`-[^|]+) \| .*\|$)");
  for (const auto& line : linesOf(readme())) {
    std::smatch match;
    if (!std::regex_match(line, match, row)) continue;
    std::string head = match[1];
    head.erase(std::remove(head.begin(), head.end(), '`'), head.end());
    readmeHeads.insert(head);
  }
  EXPECT_EQ(readmeHeads, optionHeads());
}

}  // namespace
}  // namespace kelpra
