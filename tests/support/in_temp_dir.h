#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>

#include "tests/support/test_files.h"

namespace kelpra::test {

// A test that works inside a directory of its own, which is the working directory while it
// runs, so that names can be given as a user types them.
class InTempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::getcwd(previous_, sizeof previous_), previous_);
    ASSERT_EQ(::chdir(dir_.path().c_str()), 0);
  }
  void TearDown() override { ASSERT_EQ(::chdir(previous_), 0); }

  TempDir dir_;

 private:
  char previous_[PATH_MAX];
};

}  // namespace kelpra::test
