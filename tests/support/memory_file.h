#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/byte_transfers.h"

namespace kelpra::test {

// A file in memory that records every transfer made through it: the walk's tests run on it
// without the file system, and the benchmark learns from it what a conversion transfers.
class MemoryFile : public ByteSource, public ByteSink {
 public:
  struct Transfer {
    bool write;
    Offset offset;
    std::size_t size;

    friend bool operator==(const Transfer&, const Transfer&) = default;
  };

  explicit MemoryFile(std::string bytes = "") : bytes_(std::move(bytes)) {}

  void readAt(Offset offset, std::string& buffer,
              CallSite site = CallSite::current()) const override;
  void writeAt(Offset offset, std::string_view bytes,
               CallSite site = CallSite::current()) const override;
  std::int64_t length(CallSite site = CallSite::current()) const override;

  // A medium that holds only so many bytes: a write past them keeps what fits and fails
  // with "Disk full".
  void limitTo(std::size_t bytes) { limit_ = bytes; }

  const std::string& bytes() const { return bytes_; }
  const std::vector<Transfer>& transfers() const { return transfers_; }
  int lengthCalls() const { return lengthCalls_; }

 private:
  mutable std::string bytes_;
  mutable std::vector<Transfer> transfers_;
  mutable int lengthCalls_ = 0;
  std::optional<std::size_t> limit_;
};

}  // namespace kelpra::test
