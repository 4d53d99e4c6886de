/*
 * Checks which pairs of names count as one file, across letter case, hard links, symbolic links,
 * dot paths and names that do not exist yet. The test lays out a small tree, resolves both names
 * of each pair, and expects namesSameFile and ReachedFiles to agree with the table. A second pass,
 * over a set filled by the first, compares its answer with a pairwise search.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "files/posix_file_system.h"
#include "files/reached_files.h"
#include "files/resolved_name.h"
#include "tests/support/in_temp_dir.h"

namespace kelpra {
namespace {

using test::writeFile;

using SameFileTest = test::InTempDir;

TEST_F(SameFileTest, NamesThatReachOneFile) {
  writeFile("GAME.VZ", "game");
  writeFile("game.vz", "another game");
  writeFile("OTHER.VZ", "other");
  writeFile("in.vz", "in");
  ASSERT_EQ(::mkdir("Sub", 0755), 0);
  writeFile("Sub/IN.VZ", "in");
  ASSERT_EQ(::mkdir("Deep", 0755), 0);
  ASSERT_EQ(::link("OTHER.VZ", "HARD.VZ"), 0);
  ASSERT_EQ(::symlink("OTHER.VZ", "soft.vz"), 0);
  // The target is never created, so the link can only match by the name it leads to, as
  // missing.bas does in the table.
  ASSERT_EQ(::symlink("MISSING.BAS", "dangling.bas"), 0);
  ASSERT_EQ(::symlink("Sub", "linked-dir"), 0);
  // Relative links inside a directory lead from that directory.
  ASSERT_EQ(::symlink("../in.vz", "Sub/up.bas"), 0);
  // Leads to Deep/in.vz, which does not exist, and not to the in.vz beside Deep; the table holds a
  // pair for each.
  ASSERT_EQ(::symlink("in.vz", "Deep/here.bas"), 0);
  const struct {
    const char* first;
    const char* second;
    bool same;
  } cases[] = {
      {"GAME.VZ", "GAME.VZ", true},
      {"GAME.VZ", "game.vz", true},  // two files here, one where case does not count
      {"GAME.VZ", "Game.Vz", true},
      {"NEW1.VZ", "new1.vz", true},  // neither exists yet
      {"OTHER.VZ", "HARD.VZ", true},
      {"OTHER.VZ", "soft.vz", true},
      {"missing.bas", "dangling.bas", true},
      {"./GAME.VZ", "GAME.VZ", true},
      {"Sub/../OTHER.VZ", "other.vz", true},
      {"sub/in.vz", "Sub/IN.VZ", true},
      {"linked-dir/IN.VZ", "Sub/in.vz", true},
      {"in.vz", "Sub/up.bas", true},
      {"in.vz", "SUB/UP.BAS", true},
      {"in.vz", "Deep/here.bas", false},
      {"Deep/in.vz", "Deep/here.bas", true},
      {"GAME.VZ", "OTHER.VZ", false},
      {"GAME.VZ", "GAME.BAS", false},
      {"Sub/IN.VZ", "IN.VZ", false},
      {"nowhere/a", "a", false},
      {"nowhere/a", "nowhere/a", false},  // reaches nothing at all
      {"", "", false},
  };
  PosixFileSystem fs;
  ReachedFiles all;
  for (const auto& c : cases) {
    const ResolvedName first = resolveName(fs, c.first);
    const ResolvedName second = resolveName(fs, c.second);
    EXPECT_EQ(namesSameFile(first, second), c.same) << c.first << " " << c.second;
    // Asked both ways round, since the answer must not depend on which name comes first.
    EXPECT_EQ(namesSameFile(second, first), c.same) << c.second << " " << c.first;
    ReachedFiles one;
    one.add(first);
    EXPECT_EQ(one.reachedBy(second), c.same) << c.first << " " << c.second;
    // Collects every first name, also those that reach nothing, for the loop below.
    all.add(first);
  }
  // Among many names: reached when namesSameFile says so of any of them.
  for (const auto& c : cases) {
    const ResolvedName second = resolveName(fs, c.second);
    bool any = false;
    for (const auto& other : cases)
      any = any || namesSameFile(resolveName(fs, other.first), second);
    EXPECT_EQ(all.reachedBy(second), any) << c.second;
  }
  const ResolvedName here = resolveName(fs, dir_.path());
  EXPECT_TRUE(namesSameFile(here, resolveName(fs, ".")));
}

}  // namespace
}  // namespace kelpra
