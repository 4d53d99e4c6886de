// The walk at the end of the offsets: an input past 2 GiB. It walks two gigabytes, so it runs
// in the full gate only.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

#include "converter/detokeniser.h"
#include "converter/vz_image.h"
#include "services/core/failure_table.h"
#include "services/core/run_failure.h"
#include "tests/support/failure_matchers.h"

namespace kelpra {
namespace {

// A BASIC program image that passes the offsets' end and holds nothing but zero bytes after
// its type byte, as a sparse file would: a terminator every five bytes.
struct EndlessZeros : ByteSource {
  void readAt(Offset offset, std::string& buffer, CallSite site) const override {
    if (offset < 0 || offset > kLastOffset) throw RunFailure(failures::kBadRecordNumber, site);
    std::memset(buffer.data(), 0, buffer.size());
    if (offset <= kTypeOffset && offset + static_cast<Offset>(buffer.size()) > kTypeOffset) {
      buffer[static_cast<std::size_t>(kTypeOffset - offset)] = static_cast<char>(kBasicProgramType);
    }
  }
  // As a file of 3 GiB reports its length.
  std::int32_t length(CallSite) const override { return std::numeric_limits<std::int32_t>::max(); }
};

// An output that keeps only its size and its last bytes.
struct Tail : ByteSink {
  void writeAt(Offset offset, std::string_view bytes, CallSite site) const override {
    if (offset < 0 || offset > kLastOffset) throw RunFailure(failures::kBadRecordNumber, site);
    EXPECT_EQ(offset, size) << "the writes follow each other";
    size = offset + static_cast<std::int64_t>(bytes.size());
    last = std::string(bytes.substr(bytes.size() - std::min<std::size_t>(bytes.size(), 8)));
  }
  mutable std::int64_t size = static_cast<std::int64_t>(kHeaderLine.size());
  mutable std::string last;
};

TEST(OffsetLimit, EverythingTranslatedBeforeTheEndOfTheOffsetsIsWritten) {
  const EndlessZeros input;
  const Tail output;
  EXPECT_EQ(test::failureOf([&] { detokenise(input, output); }), failures::kBadRecordNumber);
  // The first line number, then "\r\n0 " for each terminator whose line number lies within
  // the offsets, then the line end of the next one, whose line number could not be read.
  const std::int64_t terminators = (kLastOffset - 4 - kFirstTextOffset) / 5 + 1;
  EXPECT_EQ(output.size, static_cast<std::int64_t>(kHeaderLine.size()) + 2 + 4 * terminators + 2);
  EXPECT_EQ(output.last, "0 \r\n0 \r\n");
}

}  // namespace
}  // namespace kelpra
