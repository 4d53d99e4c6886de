#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "console/input/keys.h"
#include "console/text/character_set.h"

namespace kelpra {

// What a key did to the reply.
enum class EditResult {
  // The reply, the edit position or the mode may have changed.
  Changed,
  // The key would have made the reply longer than the limit; nothing changed.
  Refused,
  // Enter, or a line feed after something: the reply is complete.
  Done,
  // The interrupt key: the edit position is at the end of the reply.
  Break,
};

// The reply being typed: its bytes, the edit position (0 to its length) and the mode. The
// editor moves over, deletes and overwrites the characters that the display shows (see
// CharacterSet), so the edit position always stands between two of them; the limit counts
// bytes.
class LineEditor {
 public:
  static constexpr std::size_t kMaxLength = 255;

  explicit LineEditor(CharacterSet charset = {}) : charset_(charset) {}

  EditResult apply(const Key& key);

  const std::string& reply() const { return reply_; }
  std::size_t position() const { return position_; }
  bool insertMode() const { return insert_; }

 private:
  // Enters the characters at the edit position, each over one character in overwrite mode,
  // or refuses them all.
  EditResult enter(const std::vector<std::string>& characters);
  std::size_t unitSize(std::size_t at) const { return charset_.unitAt(reply_, at).size; }
  // After a change that may have joined bytes into one character: the edit position moves
  // behind the character it would stand inside.
  void settle();

  CharacterSet charset_;
  std::string reply_;
  std::size_t position_ = 0;
  bool insert_ = false;
};

}  // namespace kelpra
