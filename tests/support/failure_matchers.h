#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "core/run_failure.h"

namespace kelpra::test {

// What failureOf gives for an action that completed.
inline constexpr int kNoFailure = 0;

// The failure number that the action raised, or kNoFailure when it completed.
inline int failureOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const RunFailure& failure) {
    return failure.number();
  }
  return kNoFailure;
}

}  // namespace kelpra::test
