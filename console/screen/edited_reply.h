#pragma once

#include <cstddef>
#include <string_view>

namespace kelpra {

// The reply being edited, as an echo shows it: its bytes and the edit position.
struct EditedReply {
  std::string_view text;
  std::size_t position;
};

}  // namespace kelpra
