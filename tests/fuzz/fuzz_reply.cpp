/*
 * Passes each input to the reply parser's check; failed properties abort.
 */
#include "tests/fuzz/fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kelpra::fuzz::checkReplyParser(data, size);
  return 0;
}
