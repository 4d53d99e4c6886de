// The input read ahead: the same bytes as the file gives, with one read of a small file.
#include "app/read_ahead.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "converter/detokeniser.h"
#include "tests/support/memory_file.h"

namespace kelpra {
namespace {

using test::MemoryFile;

std::string bytesFrom(std::size_t size) {
  std::string bytes;
  for (std::size_t i = 0; i < size; ++i) bytes += static_cast<char>('a' + i % 23);
  return bytes;
}

TEST(ReadAhead, EveryReadGivesWhatTheFileGives) {
  const std::vector<std::pair<Offset, std::size_t>> reads = {
      {21, 1},    {26, 1},   {27, 1},
      {28, 1000}, {0, 30},   {990, 20},
      {1000, 2},  {5000, 8}, {Offset(kBlockSize) + 100, 10}};
  for (const std::size_t size :
       {std::size_t{0}, std::size_t{1000}, kBlockSize, kBlockSize + 3000}) {
    const MemoryFile file(bytesFrom(size));
    const MemoryFile direct(bytesFrom(size));
    const ReadAhead ahead(file);
    EXPECT_EQ(ahead.length(), static_cast<std::int64_t>(size));
    for (const auto& [offset, length] : reads) {
      std::string got(length, '?');
      std::string expected(length, '?');
      ahead.readAt(offset, got);
      direct.readAt(offset, expected);
      EXPECT_EQ(got, expected) << size << " " << offset << " " << length;
    }
    EXPECT_EQ(file.lengthCalls(), 1) << size;
    // An empty file: no read; one within one window: one read for all; a larger one: the
    // window, and each read past it on its own.
    const auto& transfers = file.transfers();
    if (size == 0) {
      EXPECT_TRUE(transfers.empty());
      continue;
    }
    ASSERT_FALSE(transfers.empty());
    EXPECT_EQ(transfers[0], (MemoryFile::Transfer{false, 0, std::min(size, kBlockSize)}));
    EXPECT_EQ(transfers.size(), size <= kBlockSize ? 1u : 2u) << size;
  }
}

}  // namespace
}  // namespace kelpra
