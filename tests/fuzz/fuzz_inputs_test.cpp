// Every seed and every input kept from fuzzing, through the fuzzers' own checks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/fuzz/fuzz_checks.h"
#include "tests/support/test_files.h"

namespace kelpra {
namespace {

using Check = void (*)(const std::uint8_t*, std::size_t);

// Runs the check on the file's bytes; a property that does not hold, or anything else that
// the check raises, fails the test with the file's name, and the next file is checked.
void replay(const std::string& path, Check check) {
  fuzz::raiseInsteadOfAborting();
  const std::string bytes = test::readFile(path);
  try {
    check(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  } catch (const fuzz::PropertyFailure& failure) {
    ADD_FAILURE() << path << ": property does not hold: " << failure.property;
  } catch (...) {
    ADD_FAILURE() << path << ": the check raised";
  }
}

void runAll(const std::string& name, Check check) {
  for (const char* kind : {"/seeds/", "/regressions/"}) {
    const std::string folder = KELPRA_FUZZ_INPUTS + std::string(kind) + name;
    for (const auto& file : test::filesIn(folder)) replay(folder + "/" + file, check);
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
  for (const auto& file : test::filesIn(corpus + "/basic", ".vz")) {
    replay(corpus + "/basic/" + file, fuzz::checkDetokenise);
  }
}

}  // namespace
}  // namespace kelpra
