// Every seed and every input kept from fuzzing, through the fuzzers' own checks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/fuzz/fuzz_checks.h"
#include "tests/support/test_files.h"

namespace kelpra {
namespace {

void runAll(const std::string& name, void (*check)(const std::uint8_t*, std::size_t)) {
  for (const char* kind : {"/seeds/", "/regressions/"}) {
    const std::string folder = KELPRA_FUZZ_INPUTS + std::string(kind) + name;
    for (const auto& file : test::filesIn(folder)) {
      SCOPED_TRACE(folder + "/" + file);
      const std::string bytes = test::readFile(folder + "/" + file);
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
  for (const auto& file : test::filesIn(corpus + "/basic", ".vz")) {
    const std::string bytes = test::readFile(corpus + "/basic/" + file);
    fuzz::checkDetokenise(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  }
}

}  // namespace
}  // namespace kelpra
