/*
 * Checks two mappings and one text format: failure numbers to messages, operating system errors to
 * failure numbers, and a call site to a short text. The message tests take their expectations from
 * failureRows(), so the rows and failureText() have to agree, while the system errors are compared
 * with a table written out here.
 */
#include "core/failure_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/call_site.h"
#include "files/system_failures.h"

namespace kelpra {
namespace {

using namespace failures;

TEST(FailureTable, EveryNamedNumberHasItsOwnMessage) {
  std::set<int> numbers;
  std::set<std::string_view> names;
  std::set<std::string_view> messages;
  for (const FailureRow& row : failureRows()) {
    // insert() reports false for a value already in the set, so a number, name or message used
    // twice fails with the row's name.
    EXPECT_TRUE(numbers.insert(row.number).second) << row.name;
    EXPECT_TRUE(names.insert(row.name).second) << row.name;
    EXPECT_TRUE(messages.insert(row.message).second) << row.name;
    EXPECT_GE(row.number, 1) << row.name;
    EXPECT_LE(row.number, 255) << row.name;
    EXPECT_EQ(failureText(row.number), row.message) << row.name;
  }
  // A row added or removed has to change this count as well.
  EXPECT_EQ(numbers.size(), 22u);
}

TEST(FailureTable, ANumberWithoutARowIsUnprintable) {
  // The range runs past 1 to 255 at both ends, so zero, negative and too large numbers are covered
  // too.
  for (int number = -1; number <= 300; ++number) {
    std::string_view expected = "Unprintable error";
    for (const FailureRow& row : failureRows()) {
      if (row.number == number) expected = row.message;
    }
    EXPECT_EQ(failureText(number), expected) << number;
  }
  EXPECT_EQ(failureText(kUnprintableError), "Unprintable error");
}

// The default argument is evaluated where here() is called, so the site is the caller's position
// and not this one.
CallSite here(CallSite site = CallSite::current()) {
  return site;
}

TEST(CallSiteText, IsShortWithoutLineBreaksAndDiffersBetweenCalls) {
  const CallSite first = here();
  const CallSite second = here();
  // Two calls on different lines in the same column.
  const CallSite lineA = here();
  const CallSite lineB = here();
  // Both names have five letters, which keeps the calls in one column. With different columns, the
  // comparison of the two texts could pass on the column alone.
  ASSERT_EQ(lineA.column(), lineB.column());
  const std::string a = callSiteText(first);
  EXPECT_NE(a, callSiteText(second));
  EXPECT_NE(callSiteText(lineA), callSiteText(lineB));
  EXPECT_EQ(a, callSiteText(first));
  EXPECT_EQ(a.size(), 9u);
  EXPECT_EQ(a[4], ':');
  EXPECT_EQ(a.find_first_of("\r\n"), std::string::npos);
}

TEST(SystemFailures, EachErrorHasItsNumber) {
  const struct {
    FileStep step;
    int error;
    int failure;
  } cases[] = {
      {FileStep::Lookup, ENOENT, kPathNotFound},
      {FileStep::Open, ENOTDIR, kPathNotFound},
      {FileStep::Open, ENOENT, kFileNotFound},
      {FileStep::Create, ENOENT, kPathNotFound},
      {FileStep::Create, EROFS, kPermissionDenied},
      {FileStep::Create, ENOSPC, kTooManyFiles},
      {FileStep::Create, EDQUOT, kTooManyFiles},
      {FileStep::Create, EACCES, kPathFileAccessError},
      {FileStep::Open, EMFILE, kPathFileAccessError},
      {FileStep::Open, ENFILE, kPathFileAccessError},
      {FileStep::Write, ENOSPC, kDiskFull},
      {FileStep::Write, EDQUOT, kDiskFull},
      {FileStep::Write, EFBIG, kDiskFull},
      {FileStep::Write, EBADF, kPathFileAccessError},
      {FileStep::Read, EIO, kDeviceIoError},
      {FileStep::Open, ETXTBSY, kPermissionDenied},
      {FileStep::Open, EBUSY, kPermissionDenied},
      {FileStep::Open, ENAMETOOLONG, kBadFileName},
      {FileStep::Rewrite, EROFS, kPermissionDenied},
      {FileStep::Rewrite, EACCES, kPathFileAccessError},
      {FileStep::Rewrite, ENOENT, kFileNotFound},
      {FileStep::Open, EROFS, kPathFileAccessError},
      {FileStep::Read, ENOENT, kPathFileAccessError},
      {FileStep::Open, ELOOP, kPathFileAccessError},
      {FileStep::Close, EIO, kDeviceIoError},
      {FileStep::Close, ENOSPC, kDiskFull},
  };
  // The step decides as much as the error: ENOENT is a missing path for Lookup and Create, a
  // missing file for Open and Rewrite, and an access error for Read.
  for (const auto& c : cases) {
    EXPECT_EQ(failureForSystemError(c.step, c.error), c.failure)
        << static_cast<int>(c.step) << " " << c.error;
  }
}

}  // namespace
}  // namespace kelpra
