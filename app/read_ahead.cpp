/*
 * Answers reads at offsets from a block kept from the source's start, passing on those the block
 * cannot fully cover.
 */
#include "app/read_ahead.h"

#include <algorithm>

#include "converter/detokeniser.h"

namespace kelpra {

void ReadAhead::readAt(Offset offset, std::string& buffer, CallSite site) const {
  if (!loaded_) {
    head_.resize(static_cast<std::size_t>(
        std::clamp<std::int64_t>(length_, 0, static_cast<std::int64_t>(kBlockSize))));
    source_.readAt(0, head_, site);
    // Set only after the read returns, so a read that throws is tried again next time.
    loaded_ = true;
  }
  // A head that holds the whole file serves every read, places past its end as 0.
  const bool whole = static_cast<std::int64_t>(head_.size()) == length_;
  if (offset >= 0 && (whole || static_cast<std::size_t>(offset) + buffer.size() <= head_.size())) {
    // With a 37-byte file, 10 bytes at offset 30 become 7 copied and 3 zeroed.
    const std::size_t from = std::min(static_cast<std::size_t>(offset), head_.size());
    const std::size_t size = std::min(buffer.size(), head_.size() - from);
    std::copy_n(head_.begin() + static_cast<std::ptrdiff_t>(from), size, buffer.begin());
    std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(size), buffer.end(), '\0');
    return;
  }
  source_.readAt(offset, buffer, site);
}

}  // namespace kelpra
