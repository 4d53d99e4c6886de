/*
 * Passes each input to the key decoder's check; failed properties abort.
 */
#include "tests/fuzz/fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kelpra::fuzz::checkKeyDecoder(data, size);
  return 0;
}
