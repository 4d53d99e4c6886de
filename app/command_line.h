#pragma once

#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kelpra {

// Where the texts of the FILEs go: to standard output one after the other, into the file
// that -o names, or each into the file beside its FILE (-e, see besideName).
struct ToStandardOutput {};
struct ToNamedOutput {
  std::string name;
};
struct ToFilesBeside {};
using Destination = std::variant<ToStandardOutput, ToNamedOutput, ToFilesBeside>;

// The conversions a command line asks for.
struct Conversions {
  Destination destination;
  // -n: an output that exists already is left alone.
  bool keepExisting = false;
  // As given, in order; kStandardChannelName stands for standard input.
  std::vector<std::string> files;
};
struct HelpWanted {};
struct VersionWanted {};
// What is wrong with the command line, as one line says it before the usage.
struct UsageError {
  std::string reason;
};
using CommandLine = std::variant<Conversions, HelpWanted, VersionWanted, UsageError>;

// The FILE (and the OUT of -o) that stands for a standard channel.
inline constexpr std::string_view kStandardChannelName = "-";

// One option, as getopt_long takes it and as the usage shows it.
struct CommandLineOption {
  char letter;  // 0 for a long option alone
  std::string_view name;
  std::string_view argument;  // empty for an option without one
  std::string_view meaning;
};
std::span<const CommandLineOption> commandLineOptions();

// The one line of the usage that a usage error shows on standard error, and the whole usage
// that --help shows.
inline constexpr std::string_view kUsageLine = "usage: kelpra [-o OUT | -e] [-n] [--] FILE...";
std::string helpText();

// The arguments after the program's name, parsed with getopt_long: options and FILEs in any
// order, "--" ends the options, and "-" is a FILE. --help and --version act where they stand,
// as an unknown option does. A usage error: an unknown option or one without its argument,
// -o given twice or beside -e, -n without -o or -e, no FILE, -o with several FILEs, "-" with
// -e (standard input has no name to put a file beside).
CommandLine parseCommandLine(const std::vector<std::string>& arguments);

}  // namespace kelpra
