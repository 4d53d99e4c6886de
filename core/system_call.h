#pragma once

#include <cerrno>

namespace kelpra {

// What a system call that reports failure as -1 gave: its value and, when it failed, the
// errno it left, taken before anything else could change it.
template <typename T>
struct SystemResult {
  T value;
  int error = 0;

  bool ok() const { return value != -1; }
};

// Makes the call, and makes it again for as long as a signal interrupts it. Not for close(),
// which must not be repeated after EINTR on this platform.
template <typename Call>
auto retryInterrupted(Call call) -> SystemResult<decltype(call())> {
  while (true) {
    const auto value = call();
    if (value != -1) return {value};
    const int error = errno;
    if (error != EINTR) return {value, error};
  }
}

}  // namespace kelpra
