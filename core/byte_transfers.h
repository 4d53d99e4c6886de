#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/call_site.h"

namespace kelpra {

// The 0-based number of a byte in a file.
using Offset = std::int32_t;

// Offsets from 0 to this one are valid.
constexpr Offset kLastOffset = 2'147'483'646;

// What positional reads come from: bytes at offsets and a length. Each read is complete or
// raises a RunFailure.
class ByteSource {
 public:
  virtual ~ByteSource() = default;

  // Fills the buffer from the offset on, without changing its length; places at or past the
  // end read as 0.
  virtual void readAt(Offset offset, std::string& buffer,
                      CallSite site = CallSite::current()) const = 0;
  // The size in bytes, as the file system reports it: it may reach past the last offset,
  // which no transfer can.
  virtual std::int64_t length(CallSite site = CallSite::current()) const = 0;
};

// What positional writes go to. Each write is complete or raises a RunFailure.
class ByteSink {
 public:
  virtual ~ByteSink() = default;

  // Writes all the bytes from the offset on, replacing what stood there.
  virtual void writeAt(Offset offset, std::string_view bytes,
                       CallSite site = CallSite::current()) const = 0;
};

}  // namespace kelpra
