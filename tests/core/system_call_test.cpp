/*
 * Drives retryInterrupted with scripted results: it calls again after -1 with EINTR, and hands
 * back another result at once with its value or its errno.
 */
#include "core/system_call.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

namespace kelpra {
namespace {

// A call that answers with the results in turn, each -1 with its errno or a value.
struct ScriptedCall {
  struct Answer {
    long value;
    int error;
  };
  std::vector<Answer> answers;
  std::size_t calls = 0;

  long operator()() {
    // Each call uses up one answer, so a script needs at least as many answers as there are calls.
    const Answer answer = answers[calls++];
    errno = answer.error;
    return answer.value;
  }
};

TEST(RetryInterrupted, AnInterruptedCallIsMadeAgain) {
  ScriptedCall read{{{-1, EINTR}, {5, 0}}};
  const auto result = retryInterrupted([&] { return read(); });
  EXPECT_TRUE(result.ok());
  EXPECT_EQ(result.value, 5);
  EXPECT_EQ(read.calls, 2u);
}

TEST(RetryInterrupted, AnotherFailureIsGivenWithItsErrorAtOnce) {
  // The third answer has to stay unused: a count of 2 shows that EIO ended the retries.
  ScriptedCall read{{{-1, EINTR}, {-1, EIO}, {7, 0}}};
  const auto result = retryInterrupted([&] {
    const long value = read();
    return value;
  });
  EXPECT_FALSE(result.ok());
  EXPECT_EQ(result.error, EIO);
  EXPECT_EQ(read.calls, 2u);
}

TEST(RetryInterrupted, ZeroIsAValueNotAFailure) {
  // errno is set although the call succeeded. The value decides, so EAGAIN must not reach the
  // result.
  ScriptedCall read{{{0, EAGAIN}}};
  const auto result = retryInterrupted([&] { return read(); });
  EXPECT_TRUE(result.ok());
  EXPECT_EQ(result.value, 0);
  EXPECT_EQ(result.error, 0);
}

}  // namespace
}  // namespace kelpra
