/*
 * Tests the name rules that need no file on disk: wildcard matching, splitting at the last slash,
 * and the failures a name earns by its text alone.
 */
#include "services/files/file_names.h"

#include <gtest/gtest.h>

#include "services/core/failure_table.h"

namespace kelpra {
namespace {

TEST(MatchesPattern, StarAndQuestionMarkWithoutRegardToCase) {
  // Brackets are literal, * may match nothing, ? needs exactly one character, and *.* needs a
  // period, so noext fails.
  const struct {
    const char* pattern;
    const char* name;
    bool matches;
  } cases[] = {
      {"*.vz", "GAME.VZ", true},
      {"*.vz", "game.vz.bak", false},
      {"g?me.*", "GAME.BAS", true},
      {"g?me.*", "gme.bas", false},
      {"*", "", true},
      {"a*b*c", "aXXbYYc", true},
      {"a*b*c", "aXXbYY", false},
      {"*.*", "noext", false},
      {"[a].vz", "[A].VZ", true},
      {"?", "", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(matchesPattern(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
  }
}

TEST(SplitName, KeepsTheDirectoryPartWithItsSlash) {
  EXPECT_EQ(splitName("a/b/c.vz").directory, "a/b/");
  EXPECT_EQ(splitName("a/b/c.vz").last, "c.vz");
  EXPECT_EQ(splitName("c.vz").directory, "");
  EXPECT_EQ(splitName("/c.vz").directory, "/");
  // The name ends in its slash, so the last component is empty.
  EXPECT_EQ(splitName("dir/").last, "");
}

TEST(NameFailures, BeforeTheFileSystemIsAsked) {
  using namespace failures;
  // An empty name fails differently for opening and deleting, and only deleting accepts a pattern
  // in the last component.
  EXPECT_EQ(openNameFailure(""), kBadFileNameOrNumber);
  EXPECT_EQ(openNameFailure("a\x1f"), kBadFileName);
  EXPECT_EQ(openNameFailure("dir*/file"), std::nullopt);  // only the last component is a pattern
  EXPECT_EQ(openNameFailure("dir/fi*le"), kBadFileName);
  EXPECT_EQ(openNameFailure("x,y;z.vz"), std::nullopt);
  EXPECT_EQ(deleteNameFailure("*.bas"), std::nullopt);
  EXPECT_EQ(deleteNameFailure(""), kFileNotFound);
  EXPECT_EQ(deleteNameFailure("\x7f"), std::nullopt);
}

}  // namespace
}  // namespace kelpra
