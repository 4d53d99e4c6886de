#pragma once

#include <string>
#include <string_view>

#include "core/byte_transfers.h"

namespace kelpra {

// The input with its first window of the walk (kBlockSize bytes, or the whole of a smaller
// file) read ahead by one read at the first read that asks for any of it; every read within
// it is served from there, and, once it holds the whole file, every read past it too, as
// places past the end read (0); every other read passes through. Its length is asked once.
// A small file, which most programs are, is so read with one call of the system however
// many reads the type byte and the walk make.
class ReadAhead : public ByteSource {
 public:
  explicit ReadAhead(const ByteSource& source, CallSite site = CallSite::current())
      : source_(source), length_(source.length(site)) {}

  void readAt(Offset offset, std::string& buffer,
              CallSite site = CallSite::current()) const override;
  std::int64_t length(CallSite = CallSite::current()) const override { return length_; }

 private:
  const ByteSource& source_;
  std::int64_t length_;
  mutable std::string head_;
  mutable bool loaded_ = false;
};

}  // namespace kelpra
