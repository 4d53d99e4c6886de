/*
 * Checks three pure mappings: a failure number to its text, a call site to a short string, and a
 * file step with a system error to a failure number. The two tables are walked row by row with
 * expectations that do not stop the test, so a wrong row is reported with its key and the later
 * rows still run.
 */
#include "services/failure_text.h"

#include <gtest/gtest.h>

#include <set>

#include "services/run_failure.h"
#include "services/system_failures.h"

namespace kelpra {
namespace {

// 56 is a gap between two numbers that have a text, 1 lies below the table and 255 above it; all
// three must give the same fallback text.
TEST(FailureText, EveryRowAndTheTextForNumbersWithoutOne) {
  const struct {
    int number;
    const char* text;
  } cases[] = {
      {7, "Out of memory"},       {14, "Out of string space"},
      {24, "Device timeout"},     {25, "Device fault"},
      {27, "Out of paper"},       {52, "Bad file name or number"},
      {53, "File not found"},     {54, "Bad file mode"},
      {55, "File already open"},  {57, "Device I/O error"},
      {61, "Disk full"},          {62, "Input past end of file"},
      {63, "Bad record number"},  {64, "Bad file name"},
      {67, "Too many files"},     {68, "Device unavailable"},
      {70, "Permission denied"},  {71, "Disk not ready"},
      {72, "Disk-media error"},   {75, "Path/File access error"},
      {76, "Path not found"},     {1, "Unprintable error"},
      {255, "Unprintable error"}, {56, "Unprintable error"},
  };
  for (const auto& c : cases) EXPECT_EQ(failureText(c.number), c.text) << c.number;
}

// A default argument is evaluated at the place of the call, so two calls can yield two different
// sites.
CallSite here(CallSite site = CallSite::current()) {
  return site;
}

TEST(CallSiteText, IsShortWithoutLineBreaksAndDiffersBetweenCalls) {
  const CallSite first = here();
  const CallSite second = here();
  const std::string a = callSiteText(first);
  const std::string b = callSiteText(second);
  EXPECT_NE(a, b);
  // The text depends on the site alone, so asking again must give the same string.
  EXPECT_EQ(a, callSiteText(first));
  EXPECT_LE(a.size(), 12u);
  EXPECT_EQ(a.find_first_of("\r\n"), std::string::npos);
}

// The step matters as much as the error: ENOSPC is 67 on Create but 61 on Write and Close, and
// ELOOP is 53 on Delete but 75 on Open.
TEST(SystemFailures, EachErrorHasItsNumber) {
  const struct {
    FileStep step;
    int error;
    int failure;
  } cases[] = {
      {FileStep::Lookup, ENOENT, 76}, {FileStep::Open, ENOTDIR, 76},
      {FileStep::Open, ENOENT, 53},   {FileStep::Create, ENOENT, 53},
      {FileStep::Create, EROFS, 70},  {FileStep::Create, ENOSPC, 67},
      {FileStep::Create, EDQUOT, 67}, {FileStep::Create, EACCES, 75},
      {FileStep::Open, EMFILE, 75},   {FileStep::Open, ENFILE, 75},
      {FileStep::Write, ENOSPC, 61},  {FileStep::Write, EDQUOT, 61},
      {FileStep::Write, EFBIG, 61},   {FileStep::Write, EBADF, 75},
      {FileStep::Read, EIO, 57},      {FileStep::Open, ETXTBSY, 70},
      {FileStep::Open, EBUSY, 70},    {FileStep::Open, ENAMETOOLONG, 64},
      {FileStep::Delete, EACCES, 75}, {FileStep::Delete, EROFS, 70},
      {FileStep::Delete, ELOOP, 53},  {FileStep::Open, ELOOP, 75},
      {FileStep::Close, EIO, 57},     {FileStep::Close, ENOSPC, 61},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(failureForSystemError(c.step, c.error), c.failure)
        << static_cast<int>(c.step) << " " << c.error;
  }
}

}  // namespace
}  // namespace kelpra
