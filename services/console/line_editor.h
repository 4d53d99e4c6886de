#pragma once

#include <cstddef>
#include <string>

#include "services/console/keys.h"

namespace kelpra {

// What a key did to the reply.
enum class EditResult {
  // The reply, the edit position or the mode may have changed.
  Changed,
  // The key would have made the reply longer than the limit; nothing changed.
  Refused,
  // Enter: the reply is complete.
  Done,
  // The interrupt key: the edit position is at the end of the reply.
  Break,
};

// The reply being typed: its characters, the edit position (0 to its length) and the mode.
class LineEditor {
 public:
  static constexpr std::size_t kMaxLength = 255;

  EditResult apply(const Key& key);

  const std::string& reply() const { return reply_; }
  std::size_t position() const { return position_; }
  bool insertMode() const { return insert_; }

 private:
  // Enters the characters at the edit position, or refuses them all.
  EditResult enter(const std::string& characters);

  std::string reply_;
  std::size_t position_ = 0;
  bool insert_ = false;
};

}  // namespace kelpra
