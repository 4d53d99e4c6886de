#include "files/byte_file.h"

#include <algorithm>
#include <cerrno>
#include <limits>

#include "core/failure_table.h"
#include "core/run_failure.h"
#include "files/file_table.h"
#include "files/system_failures.h"

namespace kelpra {

namespace {

void checkOffset(Offset offset, const CallSite& site) {
  if (offset < 0 || offset > kLastOffset) throw RunFailure(failures::kBadRecordNumber, site);
}

}  // namespace

int ByteFile::handle(const CallSite& site) const {
  if (table_ != nullptr) {
    if (const auto handle = table_->handleOf(id_)) return *handle;
  }
  throw RunFailure(failures::kBadFileNameOrNumber, site);
}

void ByteFile::readAt(Offset offset, std::string& buffer, CallSite site) const {
  checkOffset(offset, site);
  const int file = handle(site);
  if (buffer.empty()) return;
  const auto got = table_->fileSystem().readAt(file, offset, buffer.data(), buffer.size());
  if (!got.ok()) throw RunFailure(failureForSystemError(FileStep::Read, got.error), site);
  std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(got.value), buffer.end(), '\0');
}

void ByteFile::writeAt(Offset offset, std::string_view bytes, CallSite site) const {
  checkOffset(offset, site);
  const int file = handle(site);
  if (bytes.empty()) return;
  const auto put = table_->fileSystem().writeAt(file, offset, bytes.data(), bytes.size());
  if (put.ok() && put.value == bytes.size()) return;
  // A write that the medium took only in part is a full medium.
  const int failure = failureForSystemError(FileStep::Write, put.ok() ? ENOSPC : put.error);
  // The medium is full: the file is closed at once, keeping what it took.
  if (failure == failures::kDiskFull) table_->closeSilently(id_);
  throw RunFailure(failure, site);
}

std::int64_t ByteFile::length(CallSite site) const {
  const int file = handle(site);
  const auto status = table_->fileSystem().status(file);
  if (!status.ok()) throw RunFailure(failureForSystemError(FileStep::Read, status.error), site);
  return status.value.size;
}

}  // namespace kelpra
