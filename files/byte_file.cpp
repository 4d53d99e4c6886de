#include "files/byte_file.h"

#include <algorithm>
#include <cerrno>
#include <limits>

#include "core/failure_table.h"
#include "core/run_failure.h"
#include "core/terminating_signal.h"
#include "files/file_table.h"
#include "files/system_failures.h"

namespace kelpra {

namespace {

void checkOffset(Offset offset, const CallSite& site) {
  if (offset < 0 || offset > kLastOffset) throw RunFailure(failures::kBadRecordNumber, site);
}

}  // namespace

const OpenFile& ByteFile::open(const CallSite& site) const {
  if (table_ != nullptr) {
    if (const auto* file = table_->openFile(id_)) return *file;
  }
  throw RunFailure(failures::kBadFileNameOrNumber, site);
}

void ByteFile::readAt(Offset offset, std::string& buffer, CallSite site) const {
  checkOffset(offset, site);
  const OpenFile& file = open(site);
  if (buffer.empty()) return;
  // An input is read only up to the length it had when it was opened.
  std::size_t asked = buffer.size();
  if (file.inputLength) {
    asked = static_cast<std::size_t>(
        std::clamp<std::int64_t>(*file.inputLength - offset, 0, std::int64_t(buffer.size())));
  }
  std::size_t got = 0;
  if (asked != 0) {
    const auto read = table_->fileSystem().readAt(file.handle, offset, buffer.data(), asked);
    if (!read.ok()) throw RunFailure(failureForSystemError(FileStep::Read, read.error), site);
    got = read.value;
    // An input that holds less than it did: no byte is made up for what went missing.
    if (file.inputLength && got < asked) {
      throw RunFailure(failures::kInputPastEndOfFile, site);
    }
  }
  std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(got), buffer.end(), '\0');
}

void ByteFile::writeAt(Offset offset, std::string_view bytes, CallSite site) const {
  checkOffset(offset, site);
  const OpenFile& file = open(site);
  if (bytes.empty()) return;
  // Nothing is written once a terminating signal has come.
  raiseIfTerminatingSignal();
  // The bytes that would stand beyond the last offset are not written: those before it are.
  const auto room = static_cast<std::size_t>(std::int64_t{kLastOffset} - offset + 1);
  const std::string_view fitting = bytes.substr(0, std::min(bytes.size(), room));
  const auto put =
      table_->fileSystem().writeAt(file.handle, offset, fitting.data(), fitting.size());
  if (put.ok() && put.value == fitting.size()) {
    if (fitting.size() == bytes.size()) return;
    throw RunFailure(failures::kBadRecordNumber, site);
  }
  // A write that the medium took only in part is a full medium.
  const int failure = failureForSystemError(FileStep::Write, put.ok() ? ENOSPC : put.error);
  // The medium is full: the file is closed at once, keeping what it took.
  if (failure == failures::kDiskFull) table_->closeSilently(id_);
  throw RunFailure(failure, site);
}

std::int64_t ByteFile::length(CallSite site) const {
  const OpenFile& file = open(site);
  // An input is read as the file it was when it was opened.
  if (file.inputLength) return *file.inputLength;
  const auto status = table_->fileSystem().status(file.handle);
  if (!status.ok()) throw RunFailure(failureForSystemError(FileStep::Read, status.error), site);
  return status.value.size;
}

}  // namespace kelpra
