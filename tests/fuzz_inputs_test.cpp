// Every seed and every input kept from fuzzing, through the fuzzers' own checks.
#include <dirent.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/fuzz/fuzz_checks.h"
#include "tests/support/temp_dir.h"

namespace kelpra {
namespace {

// Paths come in the order readdir gives them, unsorted. A folder that cannot be opened yields an
// empty list, so a check without kept inputs passes.
std::vector<std::string> filesIn(const std::string& folder) {
  std::vector<std::string> paths;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      // Leaves out "." and ".." along with hidden files.
      if (entry->d_name[0] != '.') paths.push_back(folder + "/" + entry->d_name);
    }
    ::closedir(dir);
  }
  return paths;
}

void runAll(const std::string& name, void (*check)(const std::uint8_t*, std::size_t)) {
  for (const char* kind : {"/seeds/", "/regressions/"}) {
    // The std::string around kind makes the joins string additions; for "reply" the folders end in
    // /seeds/reply and /regressions/reply.
    for (const auto& path : filesIn(KELPRA_FUZZ_INPUTS + std::string(kind) + name)) {
      SCOPED_TRACE(path);
      const std::string bytes = test::readFile(path);
      // The size goes along with the pointer, so zero bytes inside an input do not cut it short.
      check(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    }
  }
}

TEST(FuzzInputs, Detokenise) {
  runAll("detokenise", fuzz::checkDetokenise);
}
TEST(FuzzInputs, ReplyParser) {
  runAll("reply", fuzz::checkReplyParser);
}
TEST(FuzzInputs, KeyDecoder) {
  runAll("keys", fuzz::checkKeyDecoder);
}
TEST(FuzzInputs, LineEditor) {
  runAll("editor", fuzz::checkLineEditor);
}

TEST(FuzzInputs, DetokeniseOverTheCorpus) {
  const std::string corpus = test::corpusDir();
  if (corpus.empty()) GTEST_SKIP() << "corpus of real programs not found beside the project";
  // Takes every entry that is not hidden, whatever its extension.
  for (const auto& path : filesIn(corpus + "/basic")) {
    const std::string bytes = test::readFile(path);
    fuzz::checkDetokenise(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  }
}

}  // namespace
}  // namespace kelpra
