#include "files/resolved_name.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "core/failure_table.h"
#include "tests/support/memory_file_system.h"

namespace kelpra {
namespace {

using namespace failures;
using test::MemoryFileSystem;

// A working directory /work with a subdirectory and files in several cases.
class ResolvedNameTest : public ::testing::Test {
 protected:
  ResolvedNameTest() {
    fs_.addDirectory("/work");
    fs_.setWorkingDirectory("/work");
    fs_.addDirectory("Sub");
    fs_.addFile("Sub/Game.VZ", "game");
    // Made in this order, so that the listing is not in byte order.
    fs_.addFile("game.vz", "lower");
    fs_.addFile("GAME.VZ", "upper");
    fs_.addFile("plain", "");
    fs_.addLink("Sub/up.bas", "../game.vz");
    fs_.addLink("Sub/here.bas", "game.vz");
    fs_.addLink("loop", "loop");
  }
  MemoryFileSystem fs_;
};

TEST_F(ResolvedNameTest, EachComponentAsTypedElseWithoutRegardToCase) {
  const struct {
    const char* name;
    const char* path;
    std::optional<std::string> bytes;
  } cases[] = {
      {"game.vz", "game.vz", "lower"},  // an exact match wins
      {"GAME.VZ", "GAME.VZ", "upper"},
      {"Game.vz", "GAME.VZ", "upper"},  // else the first in byte order
      {"SUB/GAME.vz", "Sub/Game.VZ", "game"},
      {"/WORK/sub/game.VZ", "/work/Sub/Game.VZ", "game"},
      {"sub/New.Bas", "Sub/New.Bas", std::nullopt},  // a new name keeps its last component
      {"./Sub/../game.vz", "./Sub/../game.vz", "lower"},
  };
  for (const auto& c : cases) {
    const ResolvedName resolved = resolveName(fs_, c.name);
    EXPECT_EQ(resolved.failure, std::nullopt) << c.name;
    EXPECT_EQ(resolved.path, c.path) << c.name;
    EXPECT_EQ(resolved.file.has_value(), c.bytes.has_value()) << c.name;
    if (c.bytes) {
      EXPECT_EQ(fs_.bytesOf(resolved.path), c.bytes) << c.name;
    }
  }
}

TEST_F(ResolvedNameTest, OneListingForEachComponentNotFoundAsTyped) {
  const struct {
    const char* name;
    std::size_t listings;
  } cases[] = {
      {"game.vz", 0},     {"Sub/Game.VZ", 0}, {"NEW.BAS", 1},
      {"sub/NEW.BAS", 2}, {"SUB/GAME.VZ", 2}, {"nowhere/NEW.BAS", 1},
  };
  for (const auto& c : cases) {
    const std::size_t before = fs_.listings();
    resolveName(fs_, c.name);
    EXPECT_EQ(fs_.listings() - before, c.listings) << c.name;
  }
  EXPECT_EQ(fs_.openHandles(), 0u);
}

// In a large directory a short name that is not there as typed is found by trying its other
// spellings, in byte order, instead of listing the directory; the answer is the listing's.
TEST_F(ResolvedNameTest, AShortNameInALargeDirectoryIsSpelledOutInsteadOfListed) {
  fs_.addDirectory("Big");
  for (int i = 0; i < 200; ++i) fs_.addFile("Big/F" + std::to_string(i), "");
  fs_.addFile("Big/ab.VZ", "late");
  fs_.addFile("Big/Ab.vz", "early");
  fs_.addDirectory("Big/Deep");
  fs_.addFile("Big/Deep/x", "x");
  const struct {
    const char* name;
    const char* path;
    std::size_t listings;
  } cases[] = {
      {"Big/AB.VZ", "Big/Ab.vz", 0},  // four letters: 16 spellings
      {"Big/ab.VZ", "Big/ab.VZ", 0},  // as typed
      {"Big/aB.vZ", "Big/Ab.vz", 0},
      {"big/NEW.BA", "Big/NEW.BA", 1},  // the small directory is listed, the large one not
      {"Big/deep/X", "Big/Deep/x", 1},  // the large directory spelled, the small listed
      {"Big/NEWNAME.BAS", "Big/NEWNAME.BAS", 1},  // ten letters: listed
      {"Big/12345", "Big/12345", 0},              // no letter: nothing to try
  };
  for (const auto& c : cases) {
    const std::size_t before = fs_.listings();
    const ResolvedName resolved = resolveName(fs_, c.name);
    EXPECT_EQ(resolved.failure, std::nullopt) << c.name;
    EXPECT_EQ(resolved.path, c.path) << c.name;
    EXPECT_EQ(fs_.listings() - before, c.listings) << c.name;
  }
}

TEST_F(ResolvedNameTest, ASpellingThatFailsOtherwiseThanMissingSendsTheLookupToTheListing) {
  fs_.addDirectory("Big");
  for (int i = 0; i < 200; ++i) fs_.addFile("Big/F" + std::to_string(i), "");
  fs_.addFile("Big/Ab.vz", "early");
  fs_.fault = [](MemoryFileSystem::Call call, std::size_t, const std::string& path) {
    return call == MemoryFileSystem::Call::Status && path == "Big/AB.vz" ? EIO : 0;
  };
  const ResolvedName resolved = resolveName(fs_, "Big/ab.VZ");
  EXPECT_EQ(resolved.failure, std::nullopt);
  EXPECT_EQ(resolved.path, "Big/Ab.vz");
  EXPECT_EQ(fs_.listings(), 1u);
}

// A directory that may be searched but not listed: other spellings are tried one by one, and
// a name with too many letters to try them all is a failure, never taken for missing.
TEST_F(ResolvedNameTest, ADirectoryThatCannotBeListedIsSearchedBySpellings) {
  fs_.addDirectory("Hidden");
  fs_.addFile("Hidden/LongerName.VZ", "long");
  fs_.addFile("Hidden/ThisNameHasManyLetters.BAS", "many");
  fs_.chmod("Hidden", 0300);
  const struct {
    const char* name;
    std::optional<int> failure;
    const char* path;
    bool found;
  } cases[] = {
      {"Hidden/longername.vz", std::nullopt, "Hidden/LongerName.VZ", true},
      {"Hidden/NEW.BAS", std::nullopt, "Hidden/NEW.BAS", false},
      {"Hidden/thisnamehasmanyletters.bas", kPathFileAccessError, "", false},
      {"Hidden/ThisNameHasManyLetters.BAS", std::nullopt, "Hidden/ThisNameHasManyLetters.BAS",
       true},
  };
  for (const auto& c : cases) {
    const ResolvedName resolved = resolveName(fs_, c.name);
    EXPECT_EQ(resolved.failure, c.failure) << c.name;
    if (c.failure) continue;
    EXPECT_EQ(resolved.path, c.path) << c.name;
    EXPECT_EQ(resolved.file.has_value(), c.found) << c.name;
  }
}

TEST_F(ResolvedNameTest, WhereTheNameLeads) {
  const struct {
    const char* name;
    const char* reached;
  } cases[] = {
      {"game.vz", "/work/game.vz"},
      {"Sub/up.bas", "/work/game.vz"},
      {"sub/UP.BAS", "/work/game.vz"},
      {"Sub/here.bas", "/work/Sub/game.vz"},
      {"Sub/../Sub/new.bas", "/work/Sub/new.bas"},
      {"/work/NEW", "/work/NEW"},
  };
  for (const auto& c : cases) EXPECT_EQ(resolveName(fs_, c.name).reached, c.reached) << c.name;
  // A link to nothing leads to where its target would stand, and finds nothing there.
  const ResolvedName dangling = resolveName(fs_, "Sub/here.bas");
  EXPECT_FALSE(dangling.file);
  EXPECT_EQ(dangling.failure, std::nullopt);
}

TEST_F(ResolvedNameTest, NamesThatCannotBeOpenedCarryTheirFailure) {
  const struct {
    std::string name;
    int failure;
  } cases[] = {
      {"", kBadFileNameOrNumber},    {"*.vz", kBadFileName},
      {"a\tb", kBadFileName},        {"nowhere/x.vz", kPathNotFound},
      {"plain/x.vz", kPathNotFound}, {"loop", kPathFileAccessError},
  };
  for (const auto& c : cases) EXPECT_EQ(resolveName(fs_, c.name).failure, c.failure) << c.name;
}

// Names from a command line, which a shell has found already: each component as given, no
// listing, and no byte refused that the system takes.
TEST_F(ResolvedNameTest, AnExactNameIsUsedAsGiven) {
  fs_.addFile("a\tb*?.vz", "odd");
  const struct {
    std::string name;
    std::optional<std::string> bytes;
    std::optional<int> failure;
    const char* reached;
  } cases[] = {
      {"game.vz", "lower", std::nullopt, "/work/game.vz"},
      {"GAME.VZ", "upper", std::nullopt, "/work/GAME.VZ"},
      {"Game.vz", std::nullopt, std::nullopt, "/work/Game.vz"},  // missing as given
      {"Sub/Game.VZ", "game", std::nullopt, "/work/Sub/Game.VZ"},
      {"SUB/Game.VZ", std::nullopt, kPathNotFound, ""},
      {"Sub/up.bas", "lower", std::nullopt, "/work/game.vz"},
      {"a\tb*?.vz", "odd", std::nullopt, "/work/a\tb*?.vz"},
      {"*.vz", std::nullopt, std::nullopt, "/work/*.vz"},
      {"", std::nullopt, kBadFileNameOrNumber, ""},
  };
  for (const auto& c : cases) {
    const std::size_t before = fs_.listings();
    const ResolvedName resolved = resolveExactName(fs_, c.name);
    EXPECT_EQ(fs_.listings(), before) << c.name;
    EXPECT_EQ(resolved.failure, c.failure) << c.name;
    if (c.failure) continue;
    EXPECT_EQ(resolved.path, c.name);
    EXPECT_EQ(resolved.reached, c.reached) << c.name;
    EXPECT_EQ(resolved.file.has_value(), c.bytes.has_value()) << c.name;
    if (c.bytes) {
      EXPECT_EQ(fs_.bytesOf(resolved.path), c.bytes) << c.name;
    }
  }
}

}  // namespace
}  // namespace kelpra
