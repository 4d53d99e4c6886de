// The walk at the end of the offsets: an input past 2 GiB. It walks two gigabytes, so it runs
// in the full gate only.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

#include "converter/detokeniser.h"
#include "converter/vz_image.h"
#include "core/failure_table.h"
#include "core/run_failure.h"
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
  // A file of 3 GiB.
  std::int64_t length(CallSite) const override { return std::int64_t{3} << 30; }
};

// A BASIC program image of 3 GiB made of one record again and again: line 1, a string of
// letters, the terminator.
struct LongLines : ByteSource {
  static constexpr std::int64_t kRecord = 245;
  static constexpr std::int64_t kText = kRecord - 5;

  void readAt(Offset offset, std::string& buffer, CallSite site) const override {
    if (offset < 0 || offset > kLastOffset) throw RunFailure(failures::kBadRecordNumber, site);
    static const std::string record = [] {
      std::string bytes(kRecord, 'A');
      bytes.replace(0, 5, "\1\1\1\0\"", 5);  // the link, line 1, the opening quote
      bytes.back() = '\0';
      return bytes;
    }();
    std::size_t done = 0;
    for (std::int64_t at = offset; done < buffer.size() && at < kHeaderSize; ++at, ++done) {
      buffer[done] = at == kTypeOffset ? static_cast<char>(kBasicProgramType) : '\0';
    }
    while (done < buffer.size()) {
      const auto inRecord =
          static_cast<std::size_t>((offset + std::int64_t(done) - kHeaderSize) % kRecord);
      const std::size_t count = std::min(record.size() - inRecord, buffer.size() - done);
      buffer.replace(done, count, record, inRecord, count);
      done += count;
    }
  }
  std::int64_t length(CallSite) const override { return std::int64_t{3} << 30; }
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

// The end of the offsets in the middle of a line: the walk does not stop there as at the end
// of a file, but fails, with every byte before the end translated and written.
TEST(OffsetLimit, AnInputPastTheEndOfTheOffsetsFailsWhereItMeetsIt) {
  const LongLines input;
  const Tail output;
  EXPECT_EQ(test::failureOf([&] { detokenise(input, output); }), failures::kBadRecordNumber);
  // Each record before the end gives its text, the line end and the next line number; the
  // record the end cuts gives the text bytes before it.
  const std::int64_t walked = std::int64_t{kLastOffset} + 1 - kHeaderSize;
  const std::int64_t records = walked / LongLines::kRecord;
  const std::int64_t cut = walked % LongLines::kRecord - 4;
  ASSERT_GT(cut, 0);
  EXPECT_EQ(output.size, static_cast<std::int64_t>(kHeaderLine.size()) + 2 +
                             records * (LongLines::kText + 2 + 2) + cut);
  EXPECT_EQ(output.last, "AAAAAAAA");
}

}  // namespace
}  // namespace kelpra
