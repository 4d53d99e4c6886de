#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kelpra::fuzz {

// Each check runs the code on arbitrary bytes and aborts when a property does not hold, so
// that the fuzzer keeps the input. The fuzzers call them, and so does a test over the seeds
// and the inputs kept in regressions/, which has them raise instead.

// What a property that does not hold raises once raiseInsteadOfAborting has been called.
struct PropertyFailure {
  std::string property;
};
// For the replays of kept inputs, which name the input that failed.
void raiseInsteadOfAborting();

// detokenise gives exactly what a plain walk over the bytes gives, writing its text once and
// in order and reading each input byte at most once.
void checkDetokenise(const std::uint8_t* data, std::size_t size);
// A parsed reply is a part of the reply, trimmed, and parses to itself again.
void checkReplyParser(const std::uint8_t* data, std::size_t size);
// The key decoder takes its characters from the input's own bytes (every byte from 32 up, from
// a redirected input) and is never left inside a sequence after the short wait runs out.
void checkKeyDecoder(const std::uint8_t* data, std::size_t size);
// The console's line editor, on a display of any size that may change while a key is
// awaited, keeps the reply within its limit; the screen that a terminal emulator makes of
// its output shows what the display model holds, keeps the last row blank, and shows the
// reply from the edit position on with the cursor on it.
void checkLineEditor(const std::uint8_t* data, std::size_t size);

}  // namespace kelpra::fuzz
