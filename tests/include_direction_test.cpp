// Every #include of every source follows the direction of use: the core below everything;
// the console and the files on the core, never using each other; the converter, a format
// library, on the core alone; app/, the program's flow, on them all. Inside the console the
// layers text, input, screen and terminal stand below Console. Includes are rooted at the
// project: no "../", no name relative to the including file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

namespace kelpra {
namespace {

namespace fs = std::filesystem;

// The folders whose sources are checked, and the only roots an include may start with.
const std::vector<std::string> kRoots = {"app/",  "converter/", "console/", "files/",
                                          "core/", "tests/",     "bench/"};

// What the sources of one folder may include: paths that start with one of `allowed`.
struct Rule {
  std::string folder;
  std::vector<std::string> allowed;
  std::string_view says;
};

// The product below everything the tests may use.
const std::vector<std::string> kProduct = {"app/", "converter/", "console/", "files/", "core/"};

std::vector<std::string> with(std::vector<std::string> paths, std::vector<std::string> more) {
  paths.insert(paths.end(), more.begin(), more.end());
  return paths;
}

// The most specific folder wins: the rules are tried in this order.
const std::vector<Rule>& rules() {
  static const std::vector<Rule> kRules = {
      {"core/", {"core/"}, "the core uses nothing but itself"},
      {"console/text/", {"console/text/", "core/"}, "the console's text layer uses no other layer"},
      {"console/input/",
       {"console/input/", "console/text/", "core/"},
       "the console's input layer uses only the text layer"},
      {"console/screen/",
       {"console/screen/", "console/text/", "core/"},
       "the console's screen layer uses only the text layer"},
      {"console/terminal/",
       {"console/terminal/", "console/screen/", "console/text/", "core/"},
       "the console's terminal layer uses only the screen and text layers"},
      {"console/", {"console/", "core/"}, "the console never uses the files, the converter or app/"},
      {"files/", {"files/", "core/"}, "the files never use the console, the converter or app/"},
      {"converter/",
       {"converter/", "core/"},
       "the converter is a format library: it uses only the core, never the console or the files"},
      {"app/", {"app/", "converter/", "console/console.h", "console/terminal/posix_console_io.h", "files/", "core/"},
       "app/ uses the converter, the files, the core and the console through Console (and its "
       "system's edge)"},
      {"tests/support/", with(kProduct, {"tests/support/"}),
       "the test support uses the product and itself"},
      {"tests/fuzz/", with(kProduct, {"tests/support/", "tests/fuzz/"}),
       "the fuzz checks use the product and the test support"},
      {"tests/", with(kProduct, {"tests/support/"}),
       "a test uses the product and the test support, never another test"},
      {"bench/", with(kProduct, {"tests/support/", "bench/"}),
       "the benchmark uses the product and the test support"},
  };
  return kRules;
}

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// Why the source at `from` (a path below the project) may not include `included` as
// written, or nothing when it may. `quoted` tells "..." from <...>.
std::optional<std::string> violation(const std::string& from, const std::string& included,
                                     bool quoted) {
  const std::string where = from + " includes \"" + included + "\": ";
  if (included.find("../") != std::string::npos || startsWith(included, "./")) {
    return where + "an include names its file from the project's root, never with ../ or ./";
  }
  const bool project = std::any_of(kRoots.begin(), kRoots.end(),
                                   [&](const auto& root) { return startsWith(included, root); });
  if (!project) {
    if (!quoted) return std::nullopt;  // a system or library header
    return where + "a project header is named from the project's root (\"files/...\")";
  }
  for (const Rule& rule : rules()) {
    if (!startsWith(from, rule.folder)) continue;
    for (const auto& allowed : rule.allowed) {
      if (startsWith(included, allowed)) return std::nullopt;
    }
    return where + std::string(rule.says);
  }
  return where + "no rule covers this folder";
}

TEST(IncludeDirection, TheRulesCatchWhatTheyShould) {
  const struct {
    const char* from;
    const char* included;
    bool allowed;
  } cases[] = {
      {"app/conversion_run.cpp", "console/console.h", true},
      {"app/conversion_run.cpp", "console/screen/display_model.h", false},
      {"app/main.cpp", "console/terminal/posix_console_io.h", true},
      {"app/command_line_signals.h", "console/terminal/signal_flags.h", false},
      {"app/command_line_signals.h", "core/replaced_signals.h", true},
      {"app/run_ends.h", "files/file_table.h", true},
      {"converter/detokeniser.cpp", "app/main.cpp", false},
      {"converter/detokeniser.cpp", "core/byte_transfers.h", true},
      {"converter/detokeniser.cpp", "files/file_table.h", false},
      {"converter/detokeniser.cpp", "console/console.h", false},
      {"console/console.cpp", "files/resolved_name.h", false},
      {"console/console.cpp", "../files/resolved_name.h", false},
      {"console/console.cpp", "resolved_name.h", false},
      {"console/console.cpp", "app/run_ends.h", false},
      {"files/file_table.cpp", "console/console.h", false},
      {"files/file_table.cpp", "app/run_ends.h", false},
      {"core/failure_table.cpp", "files/byte_file.h", false},
      {"console/input/line_editor.h", "console/text/character_set.h", true},
      {"console/input/line_editor.h", "console/screen/display_model.h", false},
      {"console/screen/display_model.h", "console/input/line_editor.h", false},
      {"console/text/cells.h", "console/console.h", false},
      {"console/terminal/raw_mode.cpp", "console/screen/terminal_sequences.h", true},
      {"files/file_table.cpp", "tests/support/memory_file.h", false},
      {"tests/converter/detokeniser_test.cpp", "tests/support/program_image.h", true},
      {"tests/converter/detokeniser_test.cpp", "tests/app/run_files_test.cpp", false},
  };
  for (const auto& c : cases) {
    const auto found = violation(c.from, c.included, true);
    EXPECT_EQ(!found.has_value(), c.allowed)
        << c.from << " -> " << c.included << (found ? ": " + *found : "");
  }
  // A library's header comes in angle brackets; a path up and out is refused in either form.
  EXPECT_FALSE(violation("app/main.cpp", "unistd.h", false));
  EXPECT_TRUE(violation("console/console.cpp", "../files/resolved_name.h", false));
}

TEST(IncludeDirection, EverySourceFollowsTheDirection) {
  const fs::path root = KELPRA_SOURCE_DIR;
  const std::regex include(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
  std::vector<std::string> broken;
  int sources = 0;
  for (const auto& top : kRoots) {
    const fs::path folder = root / top;
    if (!fs::is_directory(folder)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      const auto extension = entry.path().extension();
      if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp")) continue;
      ++sources;
      const std::string from = fs::relative(entry.path(), root).generic_string();
      std::ifstream in(entry.path());
      std::string line;
      for (int number = 1; std::getline(in, line); ++number) {
        std::smatch match;
        if (!std::regex_search(line, match, include)) continue;
        if (const auto found = violation(from, match[2], match[1] == "\"")) {
          broken.push_back(*found + " (line " + std::to_string(number) + ")");
        }
      }
    }
  }
  EXPECT_GT(sources, 50) << "the sources were not found below " << root;
  for (const auto& line : broken) ADD_FAILURE() << line;
}

}  // namespace
}  // namespace kelpra
