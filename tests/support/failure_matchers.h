#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "services/run_failure.h"

namespace kelpra::test {

// The failure number that the action raised, or 0 when it completed.
inline int failureOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const RunFailure& failure) {
    return failure.number();
  }
  return 0;
}

}  // namespace kelpra::test
