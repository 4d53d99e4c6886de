#pragma once

#include <string>
#include <string_view>

#include "core/byte_transfers.h"

namespace kelpra {

// Fewer transfers for the small files that most programs are, where each call of the system
// costs more than the conversion: the input read ahead once, the header line written with
// the first run of text.

// The input with its first window of the walk (kBlockSize bytes, or the whole of a smaller
// file) read ahead by one read at the first read that asks for any of it; every read within
// it is served from there, and, once it holds the whole file, every read past it too, as
// places past the end read (0); every other read passes through. Its length is asked once.
class ReadAhead : public ByteSource {
 public:
  explicit ReadAhead(const ByteSource& source, CallSite site = CallSite::current())
      : source_(source), length_(source.length(site)) {}

  void readAt(Offset offset, std::string& buffer,
              CallSite site = CallSite::current()) const override;
  std::int64_t length(CallSite) const override { return length_; }

 private:
  const ByteSource& source_;
  std::int64_t length_;
  mutable std::string head_;
  mutable bool loaded_ = false;
};

// The output with the prefix at its start: written with the first write, when that one
// comes right behind it, as one write; else on its own before it. finish() writes it when no
// write came.
class PrefixedSink : public ByteSink {
 public:
  PrefixedSink(const ByteSink& sink, std::string_view prefix) : sink_(sink), prefix_(prefix) {}

  void writeAt(Offset offset, std::string_view bytes,
               CallSite site = CallSite::current()) const override;
  void finish(CallSite site = CallSite::current()) const;

 private:
  const ByteSink& sink_;
  std::string_view prefix_;
  mutable bool written_ = false;
};

}  // namespace kelpra
