/*
 * Turns the program's arguments into a CommandLine value and builds the help text, with kOptions
 * feeding both. parseCommandLine collects options and FILEs in one pass over getopt_long and
 * checks how they combine only after it, so a help request met during the pass is answered even
 * without a FILE. getopt_long keeps its place in global variables, so two parses must not run at
 * the same time.
 */
#include "app/command_line.h"

#include <getopt.h>

#include <algorithm>
#include <optional>

namespace kelpra {

namespace {

// Above any one-byte letter, so it cannot clash with an option's own code.
constexpr int kVersionCode = 256;

// The long names are passed on from here, but a new letter also needs a place in the short option
// string and a case in parseCommandLine.
constexpr CommandLineOption kOptions[] = {
    {'o', "output", "OUT", "write the text into OUT (one FILE only; - is standard output)"},
    {'e', "each", "",
     "write each FILE's text into a file beside it: its name with the last extension replaced "
     "by .BAS when that extension is all upper case, by .bas otherwise"},
    {'n', "no-clobber", "", "with -o or -e: leave an output that exists already alone"},
    {'h', "help", "", "show this help and end"},
    {0, "version", "", "show the name and the version and end"},
};

int codeOf(const CommandLineOption& option) {
  return option.letter != 0 ? option.letter : kVersionCode;
}

// The options as "-o, --output=OUT", wrapped behind a column of their own.
std::string optionLines() {
  constexpr std::size_t kColumn = 24;
  constexpr std::size_t kWidth = 79;
  std::string lines;
  for (const CommandLineOption& option : kOptions) {
    std::string head = option.letter != 0 ? std::string("  -") + option.letter + ", " : "      ";
    head += "--" + std::string(option.name);
    if (!option.argument.empty()) head += "=" + std::string(option.argument);
    // "  -o, --output=OUT" has 18 characters and is padded to 24; a head longer than 22 still gets
    // two spaces behind it.
    head.resize(std::max(head.size() + 2, kColumn), ' ');
    std::string line = head;
    std::string_view words = option.meaning;
    while (!words.empty()) {
      const std::size_t space = words.find(' ');
      const std::string_view word = words.substr(0, space);
      // A line of exactly kColumn characters holds no word yet, so its first word goes in without
      // a space or a wrap, however long it is.
      if (line.size() > kColumn && line.size() + 1 + word.size() > kWidth) {
        lines += line + "\n";
        line = std::string(kColumn, ' ');
      } else if (line.size() > kColumn) {
        line += ' ';
      }
      line += word;
      words = space == std::string_view::npos ? "" : words.substr(space + 1);
    }
    lines += line + "\n";
  }
  return lines;
}

}  // namespace

std::span<const CommandLineOption> commandLineOptions() {
  return kOptions;
}

std::string helpText() {
  return std::string(kUsageLine) +
         "\n"
         "       kelpra\n"
         "Turns each FILE, a tokenised BASIC program in a .VZ program image, into BASIC\n"
         "text. Without -o or -e the texts go to standard output, one after the other; a\n"
         "FILE of - is the image on standard input. With no argument at all, kelpra asks\n"
         "for the two names in a dialogue.\n"
         "\n" +
         optionLines() +
         "\n"
         "Exit status: 0 when every FILE was converted, 1 when a FILE was not a BASIC\n"
         "program image (and nothing failed), 2 after a failure or a usage error, 130\n"
         "after Ctrl-C.\n";
}

CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
  std::vector<std::string> words = {"kelpra"};
  words.insert(words.end(), arguments.begin(), arguments.end());
  // These pointers lead into the strings of words, so words must not be changed in size from here
  // on.
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::vector<option> longOptions;
  for (const CommandLineOption& option : kOptions) {
    longOptions.push_back({option.name.data(),
                           option.argument.empty() ? no_argument : required_argument, nullptr,
                           codeOf(option)});
  }
  longOptions.push_back({nullptr, 0, nullptr, 0});

  // "-" first: FILEs come back in their place among the options, whatever the environment
  // says of the order; nothing is printed.
  opterr = 0;
  // For glibc, 0 instead of 1 means a fresh start, which a second parse in the same process needs.
  optind = 0;
  // What the argument that getopt_long could not take was.
  const auto refused = [&](int code) {
    const std::string word = argv[static_cast<std::size_t>(optind - 1)];
    const bool isLong = word.rfind("--", 0) == 0;
    const std::string named =
        isLong ? word.substr(0, word.find('=')) : "-" + std::string(1, static_cast<char>(optopt));
    if (code == ':') return named + " needs a name";
    // For "--each=x" getopt_long sets optopt to the option's code, 'e'; for a long name it does
    // not know, optopt is 0.
    if (isLong && optopt != 0) return named + " takes no value";
    if (isLong) return "unknown option " + named;
    return "unknown option " + named + " (a FILE whose name starts with - goes behind --)";
  };
  // Optional, so that an empty OUT still counts as given.
  std::optional<std::string> output;
  bool each = false;
  Conversions conversions;
  const int argc = static_cast<int>(words.size());
  while (true) {
    // The "-" makes each FILE come back as code 1, and the ":" behind it makes a missing argument
    // come back as ':' rather than '?'.
    const int code = ::getopt_long(argc, argv.data(), "-:o:enh", longOptions.data(), nullptr);
    if (code == -1) break;
    switch (code) {
      case 1:
        conversions.files.emplace_back(optarg);
        break;
      case 'o':
        if (output) return UsageError{"-o given twice"};
        output = optarg;
        break;
      case 'e':
        each = true;
        break;
      case 'n':
        conversions.keepExisting = true;
        break;
      case 'h':
        // Ends the parse here: "--help -x" shows the help, while "-x --help" is a usage error.
        return HelpWanted{};
      case kVersionCode:
        return VersionWanted{};
      default:
        return UsageError{refused(code)};
    }
  }
  // Behind "--" everything is a FILE.
  for (int i = optind; i < argc; ++i) conversions.files.emplace_back(argv[i]);

  const bool toStandardOutput = !each && (!output || *output == kStandardChannelName);
  // The first check that fails gives the message, so -o with -e and no FILE is told as "no FILE".
  if (conversions.files.empty()) return UsageError{"no FILE"};
  if (output && each) return UsageError{"-o and -e do not go together"};
  if (conversions.keepExisting && toStandardOutput) return UsageError{"-n needs -o OUT or -e"};
  if (output && conversions.files.size() != 1) return UsageError{"-o takes one FILE only"};
  // This also finds a "-" that stood behind "--"; a file of that name has to be given as "./-".
  const auto standardInput =
      std::find(conversions.files.begin(), conversions.files.end(), kStandardChannelName);
  if (each && standardInput != conversions.files.end()) {
    return UsageError{"-e has no name to put a file beside standard input (-)"};
  }
  // With neither branch taken, as for "-o -", the destination stays at the variant's first
  // alternative, ToStandardOutput.
  if (each) {
    conversions.destination = ToFilesBeside{};
  } else if (!toStandardOutput) {
    conversions.destination = ToNamedOutput{*output};
  }
  return conversions;
}

}  // namespace kelpra
