/*
 * Transfers bytes at offsets through the descriptor that the table holds for this handle's id.
 * Reads and writes check the offset first and then look the descriptor up afresh, so a closed file
 * raises its failure even when no bytes are asked for. System errors become failure numbers
 * according to the step they occurred in.
 */
#include "services/files/byte_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <limits>

#include "services/core/failure_table.h"
#include "services/core/run_failure.h"
#include "services/core/system_call.h"
#include "services/files/file_table.h"
#include "services/files/system_failures.h"

namespace kelpra {

namespace {

void checkOffset(Offset offset, const CallSite& site) {
  if (offset < 0 || offset > kLastOffset) throw RunFailure(failures::kBadRecordNumber, site);
}

}  // namespace

bool ByteFile::isOpen() const {
  return table_ != nullptr && table_->descriptorOf(id_).has_value();
}

// The table counts ids upwards, so a handle left over from a closed file does not reach one opened
// later.
int ByteFile::descriptor(const CallSite& site) const {
  if (table_ != nullptr) {
    if (const auto fd = table_->descriptorOf(id_)) return *fd;
  }
  throw RunFailure(failures::kBadFileNameOrNumber, site);
}

void ByteFile::readAt(Offset offset, std::string& buffer, CallSite site) const {
  checkOffset(offset, site);
  const int fd = descriptor(site);
  if (buffer.empty()) return;
  const auto got =
      retryInterrupted([&] { return ::pread(fd, buffer.data(), buffer.size(), offset); });
  if (!got.ok()) throw RunFailure(failureForSystemError(FileStep::Read, got.error), site);
  // Bytes past the end of the file read as zeros: 10 bytes asked at offset 6 of an 8-byte file
  // give 2 bytes and 8 zeros.
  std::fill(buffer.begin() + got.value, buffer.end(), '\0');
}

void ByteFile::writeAt(Offset offset, std::string_view bytes, CallSite site) const {
  checkOffset(offset, site);
  const int fd = descriptor(site);
  if (bytes.empty()) return;
  const auto put =
      retryInterrupted([&] { return ::pwrite(fd, bytes.data(), bytes.size(), offset); });
  if (put.ok() && static_cast<std::size_t>(put.value) == bytes.size()) return;
  // A write that the medium took only in part is a full medium.
  const int error = put.ok() ? ENOSPC : put.error;
  const int failure = failureForSystemError(FileStep::Write, error);
  // The medium is full: the file is closed at once, keeping what it took.
  if (failure == failures::kDiskFull) table_->closeSilently(id_);
  throw RunFailure(failure, site);
}

std::int32_t ByteFile::length(CallSite site) const {
  const int fd = descriptor(site);
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    // Kept at once, before a later call can change errno.
    const int error = errno;
    throw RunFailure(failureForSystemError(FileStep::Read, error), site);
  }
  // Larger sizes are reported as the 32-bit maximum, since plain narrowing could turn them
  // negative.
  return static_cast<std::int32_t>(
      std::min<off_t>(st.st_size, std::numeric_limits<std::int32_t>::max()));
}

}  // namespace kelpra
