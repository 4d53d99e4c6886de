#include "app/standard_channels.h"

#include <poll.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <string>

#include "app/command_line_signals.h"
#include "core/failure_table.h"
#include "core/run_failure.h"
#include "files/system_failures.h"

namespace kelpra {

namespace {

using namespace failures;

// How much one read of a pipe takes.
constexpr std::size_t kPipeRead = 64 * 1024;

void checkOffset(Offset offset, const CallSite& site) {
  if (offset < 0 || offset > kLastOffset) throw RunFailure(kBadRecordNumber, site);
}

// A call that found the descriptor not ready, or that a signal interrupted, is made again
// once it is ready.
bool mustWait(int error) {
  return error == EINTR || error == EAGAIN || error == EWOULDBLOCK;
}

// A regular file on the descriptor, read at offsets through it as the file it was when it was
// opened: its length then is its length, bytes beyond it read as 0 and are never asked for,
// and a read that finds fewer bytes than that length holds fails with "Input past end of
// file", so that no byte is made up.
class DescriptorSource : public ByteSource {
 public:
  DescriptorSource(int descriptor, std::int64_t length)
      : descriptor_(descriptor), length_(length) {}

  void readAt(Offset offset, std::string& buffer, CallSite site) const override {
    checkOffset(offset, site);
    const auto asked = static_cast<std::size_t>(
        std::clamp<std::int64_t>(length_ - offset, 0, std::int64_t(buffer.size())));
    std::size_t got = 0;
    while (got < asked) {
      const ssize_t part = ::pread(descriptor_, buffer.data() + got, asked - got,
                                   static_cast<off_t>(offset) + static_cast<off_t>(got));
      if (part == 0) throw RunFailure(kInputPastEndOfFile, site);
      if (part < 0) {
        if (errno == EINTR) continue;
        throw RunFailure(failureForSystemError(FileStep::Read, errno), site);
      }
      got += static_cast<std::size_t>(part);
    }
    std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(got), buffer.end(), '\0');
  }

  std::int64_t length(CallSite) const override { return length_; }

 private:
  int descriptor_;
  std::int64_t length_;
};

// The bytes of a stream, read to its end.
class BytesSource : public ByteSource {
 public:
  explicit BytesSource(std::string bytes) : bytes_(std::move(bytes)) {}

  void readAt(Offset offset, std::string& buffer, CallSite site) const override {
    checkOffset(offset, site);
    const std::size_t from = std::min(static_cast<std::size_t>(offset), bytes_.size());
    const std::size_t size = std::min(buffer.size(), bytes_.size() - from);
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(from), size, buffer.begin());
    std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(size), buffer.end(), '\0');
  }
  std::int64_t length(CallSite) const override { return static_cast<std::int64_t>(bytes_.size()); }

 private:
  std::string bytes_;
};

// Reads the stream to its end, or to a byte past the last offset, which no walk reaches.
std::string readToEnd(int descriptor, const CallSite& site) {
  constexpr std::size_t kMost = static_cast<std::size_t>(kLastOffset) + 2;
  std::string bytes;
  while (bytes.size() < kMost) {
    awaitReadyOrSignal(descriptor, POLLIN);
    const std::size_t had = bytes.size();
    bytes.resize(had + std::min(kPipeRead, kMost - had));
    const ssize_t part = ::read(descriptor, bytes.data() + had, bytes.size() - had);
    const int error = errno;
    bytes.resize(had + static_cast<std::size_t>(std::max<ssize_t>(part, 0)));
    if (part == 0) break;
    if (part < 0 && !mustWait(error)) {
      throw RunFailure(failureForSystemError(FileStep::Read, error), site);
    }
  }
  return bytes;
}

}  // namespace

void StreamSink::writeAt(Offset offset, std::string_view bytes, CallSite site) const {
  checkOffset(offset, site);
  if (descriptor_ < 0) throw RunFailure(kBadFileNameOrNumber, site);
  if (offset != next_) throw RunFailure(kBadRecordNumber, site);
  std::size_t put = 0;
  while (put < bytes.size()) {
    awaitReadyOrSignal(descriptor_, POLLOUT);
    const ssize_t part = ::write(descriptor_, bytes.data() + put, bytes.size() - put);
    if (part > 0) {
      put += static_cast<std::size_t>(part);
      continue;
    }
    const int error = part == 0 ? ENOSPC : errno;
    if (error == EPIPE) throw RunSignal{SIGPIPE};
    if (!mustWait(error)) throw RunFailure(failureForSystemError(FileStep::Write, error), site);
  }
  next_ += static_cast<std::int64_t>(bytes.size());
}

std::unique_ptr<ByteSource> openStream(int descriptor, CallSite site) {
  if (descriptor < 0) throw RunFailure(kBadFileNameOrNumber, site);
  struct stat status;
  if (::fstat(descriptor, &status) != 0) {
    throw RunFailure(failureForSystemError(FileStep::Open, errno), site);
  }
  if (S_ISREG(status.st_mode)) {
    return std::make_unique<DescriptorSource>(descriptor, status.st_size);
  }
  if (S_ISDIR(status.st_mode)) throw RunFailure(kPathFileAccessError, site);
  if (!S_ISFIFO(status.st_mode) && !S_ISSOCK(status.st_mode)) {
    throw RunFailure(kBadFileMode, site);
  }
  return std::make_unique<BytesSource>(readToEnd(descriptor, site));
}

std::optional<FileIdentity> regularFileOn(int descriptor) {
  struct stat status;
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(status.st_dev),
                      static_cast<std::uint64_t>(status.st_ino)};
}

int writeLine(int descriptor, std::string_view line) {
  return writeText(descriptor, std::string(line) + "\n");
}

int writeText(int descriptor, std::string_view text) {
  if (descriptor < 0) return kBadFileNameOrNumber;
  std::size_t put = 0;
  while (put < text.size()) {
    const ssize_t part = ::write(descriptor, text.data() + put, text.size() - put);
    if (part > 0) {
      put += static_cast<std::size_t>(part);
    } else if (part < 0 && errno == EINTR) {
      continue;
    } else {
      return failureForSystemError(FileStep::Write, part == 0 ? ENOSPC : errno);
    }
  }
  return 0;
}

}  // namespace kelpra
