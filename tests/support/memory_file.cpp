/*
 * Serves reads and writes at offsets from one string, checking the offset first and logging each
 * non-empty transfer at its full requested size, even when the medium then runs out.
 */
#include "tests/support/memory_file.h"

#include <algorithm>

#include "core/failure_table.h"
#include "core/run_failure.h"

namespace kelpra::test {

namespace {

void checkOffset(Offset offset, const CallSite& site) {
  if (offset < 0 || offset > kLastOffset) throw RunFailure(failures::kBadRecordNumber, site);
}

}  // namespace

// With 10 bytes held, a read of 8 at offset 6 copies 4 and sets the other 4 to zero.
void MemoryFile::readAt(Offset offset, std::string& buffer, CallSite site) const {
  checkOffset(offset, site);
  if (buffer.empty()) return;
  transfers_.push_back({false, offset, buffer.size()});
  const auto start = std::min(static_cast<std::size_t>(offset), bytes_.size());
  const auto count = std::min(buffer.size(), bytes_.size() - start);
  std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(start), count, buffer.begin());
  std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(count), buffer.end(), '\0');
}

void MemoryFile::writeAt(Offset offset, std::string_view bytes, CallSite site) const {
  checkOffset(offset, site);
  if (bytes.empty()) return;
  transfers_.push_back({true, offset, bytes.size()});
  const auto start = static_cast<std::size_t>(offset);
  // Raising the limit to at least the start keeps the unsigned subtraction from wrapping. With a
  // limit of 10, 5 bytes at offset 8 find room for 2, which are stored before the failure.
  const std::size_t room = limit_ ? std::max(*limit_, start) - start : bytes.size();
  const std::size_t taken = std::min(room, bytes.size());
  if (bytes_.size() < start + taken) bytes_.resize(start + taken, '\0');
  std::copy_n(bytes.begin(), taken, bytes_.begin() + static_cast<std::ptrdiff_t>(start));
  if (taken < bytes.size()) throw RunFailure(failures::kDiskFull, site);
}

std::int64_t MemoryFile::length(CallSite) const {
  ++lengthCalls_;
  return static_cast<std::int64_t>(bytes_.size());
}

}  // namespace kelpra::test
