// The command line as getopt_long reads it, the names that -e writes to, and the usage that
// --help shows.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/beside_name.h"

namespace kelpra {
namespace {

// What a command line asks for, in one line: "help", "version", "usage", or where the texts
// go (">" standard output, "-o OUT", "-e"), " -n" for keepExisting, then the FILEs.
std::string described(const CommandLine& commandLine) {
  // The answers that convert nothing are told apart first, because the std::get that follows
  // throws on every alternative but Conversions.
  if (std::holds_alternative<HelpWanted>(commandLine)) return "help";
  if (std::holds_alternative<VersionWanted>(commandLine)) return "version";
  if (std::holds_alternative<UsageError>(commandLine)) return "usage";
  const auto& conversions = std::get<Conversions>(commandLine);
  std::string text;
  if (const auto* named = std::get_if<ToNamedOutput>(&conversions.destination)) {
    text = "-o " + named->name;
  } else if (std::holds_alternative<ToFilesBeside>(conversions.destination)) {
    text = "-e";
  } else {
    // A "-o -" on the command line must end here too: the table expects ">" for it, not "-o -".
    text = ">";
  }
  if (conversions.keepExisting) text += " -n";
  text += ":";
  // The brackets keep an empty name and blanks visible: "with space.vz" and "" give ">: [with
  // space.vz] []".
  for (const auto& file : conversions.files) text += " [" + file + "]";
  return text;
}

// Comparing one string checks destination, flag and FILE order together. In {"-e", "--", "-n",
// "--"} the first "--" ends the options, so "-n" and the second "--" are FILEs.
TEST(CommandLine, OptionsAndFilesInAnyOrder) {
  const struct {
    std::vector<std::string> arguments;
    const char* described;
  } cases[] = {
      {{"GAME.VZ"}, ">: [GAME.VZ]"},
      {{"A.VZ", "B.VZ", "-"}, ">: [A.VZ] [B.VZ] [-]"},
      {{"-o", "GAME.BAS", "GAME.VZ"}, "-o GAME.BAS: [GAME.VZ]"},
      {{"GAME.VZ", "-oGAME.BAS"}, "-o GAME.BAS: [GAME.VZ]"},
      {{"--output=GAME.BAS", "GAME.VZ"}, "-o GAME.BAS: [GAME.VZ]"},
      {{"GAME.VZ", "--output", "GAME.BAS"}, "-o GAME.BAS: [GAME.VZ]"},
      {{"-o", "-", "GAME.VZ"}, ">: [GAME.VZ]"},  // OUT "-" is standard output
      {{"-o", "x.bas", "-"}, "-o x.bas: [-]"},
      {{"a.vz", "-e", "b.vz"}, "-e: [a.vz] [b.vz]"},
      {{"--each", "-n", "a.vz"}, "-e -n: [a.vz]"},
      {{"-en", "a.vz"}, "-e -n: [a.vz]"},
      {{"--no-clobber", "-o", "x", "a.vz"}, "-o x -n: [a.vz]"},
      {{"--e", "--no", "a.vz"}, "-e -n: [a.vz]"},  // long options abbreviated
      {{"-e", "--", "-n", "--"}, "-e: [-n] [--]"},
      {{"--", "-"}, ">: [-]"},
      {{"--", "-leading.vz"}, ">: [-leading.vz]"},
      {{"with space.vz", ""}, ">: [with space.vz] []"},
      {{"-h"}, "help"},
      {{"GAME.VZ", "--help"}, "help"},
      {{"--version", "-x"}, "version"},  // acted on where it stands
      {{"--version"}, "version"},
  };
  // The rows share one process and getopt_long keeps its position in globals, so a position left
  // by a row that stopped early, such as {"--version", "-x"}, could spoil the next row.
  for (const auto& c : cases) {
    EXPECT_EQ(described(parseCommandLine(c.arguments)), c.described)
        << ::testing::PrintToString(c.arguments);
  }
  // Whatever the environment asks of getopt's order.
  ::setenv("POSIXLY_CORRECT", "1", 1);
  // With this variable set, getopt_long by default stops at the first FILE, which would give ">:
  // [a.vz] [-e] [b.vz]".
  EXPECT_EQ(described(parseCommandLine({"a.vz", "-e", "b.vz"})), "-e: [a.vz] [b.vz]");
  ::unsetenv("POSIXLY_CORRECT");
}

// Rows with more than one oddity also fix which is reported: {"-x", "--help"} fails at -x before
// the help is reached, and in {"-o", "A.BAS"} the only name is taken as OUT, so no FILE is left.
TEST(CommandLine, UsageErrorsSayWhatIsWrong) {
  const struct {
    std::vector<std::string> arguments;
    const char* reason;
  } cases[] = {
      {{"-x", "GAME.VZ"}, "unknown option -x (a FILE whose name starts with - goes behind --)"},
      {{"-dash.vz"}, "unknown option -d (a FILE whose name starts with - goes behind --)"},
      {{"--bogus", "GAME.VZ"}, "unknown option --bogus"},
      {{"-x", "--help"}, "unknown option -x (a FILE whose name starts with - goes behind --)"},
      {{"GAME.VZ", "-o"}, "-o needs a name"},
      {{"GAME.VZ", "--output"}, "--output needs a name"},
      {{"--help=x"}, "--help takes no value"},
      {{"-o", "A.BAS", "A.VZ", "B.VZ"}, "-o takes one FILE only"},
      {{"-o", "A.BAS"}, "no FILE"},
      {{"-o", "A.BAS", "-o", "B.BAS", "A.VZ"}, "-o given twice"},
      {{"-o", "A.BAS", "-e", "A.VZ"}, "-o and -e do not go together"},
      {{"-n", "A.VZ"}, "-n needs -o OUT or -e"},
      {{"-n", "-o", "-", "A.VZ"}, "-n needs -o OUT or -e"},
      {{"-e"}, "no FILE"},
      {{"--"}, "no FILE"},
      {{"-e", "A.VZ", "-"}, "-e has no name to put a file beside standard input (-)"},
  };
  for (const auto& c : cases) {
    const CommandLine commandLine = parseCommandLine(c.arguments);
    // An assertion rather than an expectation: std::get would throw if the line had parsed.
    ASSERT_TRUE(std::holds_alternative<UsageError>(commandLine))
        << ::testing::PrintToString(c.arguments);
    EXPECT_EQ(std::get<UsageError>(commandLine).reason, c.reason)
        << ::testing::PrintToString(c.arguments);
  }
}

// The new extension is upper case only when the old one has a capital and no small letter: "V2"
// gives "BAS", while "Vz", "7" and an empty one give "bas". Dots that lead the last component
// start no extension, so "..VZ" becomes "..VZ.bas".
TEST(CommandLine, TheFileBesideEachFile) {
  const struct {
    const char* file;
    const char* beside;
  } cases[] = {
      {"GAME.VZ", "GAME.BAS"},
      {"game.vz", "game.bas"},
      {"Game.Vz", "Game.bas"},
      {"prog", "prog.bas"},
      {"GAME.V2", "GAME.BAS"},  // digits are neither case
      {"x.7", "x.bas"},
      {"a.b.VZ", "a.b.BAS"},
      {"GAME.", "GAME.bas"},
      {"dir.V1/prog", "dir.V1/prog.bas"},  // the extension is the last component's
      {"dir.v1/GAME.VZ", "dir.v1/GAME.BAS"},
      {".profile", ".profile.bas"},
      {"..VZ", "..VZ.bas"},
      {"sub/.VZ", "sub/.VZ.bas"},
      {"Title (1984)(Publisher, A).VZ", "Title (1984)(Publisher, A).BAS"},
      {"GAME.BAS", "GAME.BAS"},  // refused later: the output would be the input
  };
  for (const auto& c : cases) EXPECT_EQ(besideName(c.file), c.beside) << c.file;
}

// The option table is held against both the help text and the parser, so an option known to one
// but not the others fails here.
TEST(CommandLine, TheHelpShowsTheUsageLineAndEveryOption) {
  const std::string help = helpText();
  // One character more than the usage line, so that the line must also end there.
  EXPECT_EQ(help.substr(0, kUsageLine.size() + 1), std::string(kUsageLine) + "\n");
  for (const CommandLineOption& option : commandLineOptions()) {
    // A letter of 0 marks an option that has a long name only.
    std::string shown = option.letter != 0 ? std::string("-") + option.letter + ", " : "";
    shown += "--" + std::string(option.name);
    if (!option.argument.empty()) shown += "=" + std::string(option.argument);
    // The blanks on both sides keep a name from matching as the start of a longer one.
    EXPECT_NE(help.find("  " + shown + "  "), std::string::npos) << shown;
    // Every option given alone or with its argument parses.
    std::vector<std::string> arguments = {"--" + std::string(option.name)};
    if (!option.argument.empty()) arguments.back() += "=OUT";
    // Without a FILE, a conversion option would be refused with "no FILE".
    arguments.push_back("A.VZ");
    // -n is a usage error unless -o OUT or -e goes with it.
    if (option.name == "no-clobber") arguments.push_back("-e");
    EXPECT_NE(described(parseCommandLine(arguments)), "usage") << option.name;
  }
  // Every line fits a terminal of 80 columns.
  std::size_t start = 0;
  // The condition sets end before the body reads it, and start then moves past the line feed.
  for (std::size_t end; (end = help.find('\n', start)) != std::string::npos; start = end + 1) {
    // The length leaves out the line feed, and 79 keeps the last column free.
    EXPECT_LE(end - start, 79u) << help.substr(start, end - start);
  }
}

}  // namespace
}  // namespace kelpra
