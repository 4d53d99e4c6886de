/*
 * Tests the name rules that need no file system: splitting a name at its last slash, refusing a
 * name before any lookup, and picking the directory entry that fits a component without regard to
 * case. The matcher takes entries one at a time through offer(), which returns false once the
 * exact entry has been seen, and best() then holds the choice.
 */
#include "files/file_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/failure_table.h"

namespace kelpra {
namespace {

// Directory and last component joined give the name back, as in "a/b/" and "c.vz".
TEST(SplitName, KeepsTheDirectoryPartWithItsSlash) {
  EXPECT_EQ(splitName("a/b/c.vz").directory, "a/b/");
  EXPECT_EQ(splitName("a/b/c.vz").last, "c.vz");
  EXPECT_EQ(splitName("c.vz").directory, "");
  EXPECT_EQ(splitName("/c.vz").directory, "/");
  EXPECT_EQ(splitName("dir/").last, "");
}

TEST(OpenNameFailure, BeforeTheFileSystemIsAsked) {
  using namespace failures;
  EXPECT_EQ(openNameFailure(""), kBadFileNameOrNumber);
  EXPECT_EQ(openNameFailure("a\x1f"), kBadFileName);
  EXPECT_EQ(openNameFailure("dir*/file"), std::nullopt);  // only the last component is a pattern
  EXPECT_EQ(openNameFailure("dir/fi*le"), kBadFileName);
  EXPECT_EQ(openNameFailure("dir/fi?e"), kBadFileName);
  EXPECT_EQ(openNameFailure("x,y;z.vz"), std::nullopt);
  EXPECT_EQ(openNameFailure("\x7f"), std::nullopt);
}

TEST(CaseBlindMatch, TheExactEntryElseTheFirstInByteOrderWhateverTheListingOrder) {
  const struct {
    const char* component;
    std::vector<std::string> listing;
    std::optional<std::string> best;
  } cases[] = {
      {"Game.vz", {"game.vz", "GAME.VZ"}, "GAME.VZ"},
      {"Game.vz", {"GAME.VZ", "game.vz"}, "GAME.VZ"},
      {"game.vz", {"GAME.VZ", "game.vz", "Game.VZ"}, "game.vz"},  // the exact one wins
      {"game.vz", {"game.vz", "GAME.VZ"}, "game.vz"},
      {"a.vz", {"b.vz", "A.VZX", "A.V"}, std::nullopt},
      {"[a]", {"[A]", "{a}"}, "[A]"},  // only ASCII letters fold
      {"\xc9.vz", {"\xe9.vz"}, std::nullopt},
      {"x", {}, std::nullopt},
  };
  // Upper-case letters have the lower byte values, so "GAME.VZ" beats "game.vz" in either listing
  // order when neither is exact.
  for (const auto& c : cases) {
    CaseBlindMatch match(c.component);
    for (const auto& entry : c.listing) {
      // Stops when told to, so the rows also show that breaking off early loses no better entry.
      if (!match.offer(entry)) break;
    }
    EXPECT_EQ(match.best(), c.best) << c.component;
  }
}

TEST(CaseBlindMatch, StopsAtTheExactEntry) {
  CaseBlindMatch match("a.vz");
  EXPECT_TRUE(match.offer("A.VZ"));
  EXPECT_FALSE(match.offer("a.vz"));
  // A further match after the exact one is turned down too and must not displace it.
  EXPECT_FALSE(match.offer("A.Vz"));
  EXPECT_EQ(match.best(), "a.vz");
}

}  // namespace
}  // namespace kelpra
