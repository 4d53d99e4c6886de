#pragma once

#include <cstddef>
#include <vector>

#include "console/screen/edited_reply.h"
#include "console/text/cells.h"
#include "console/text/character_set.h"

namespace kelpra {

// What a display that moves its cursor shows of a reply: its cells, one for each character
// as the display shows it, and the cell that the cursor stands on (their count: behind the
// last).
struct ScreenReply {
  std::vector<Cell> cells;
  std::size_t cursor;
};

// The echo on a display that moves its cursor. The reply is shown in the characters of the
// display, whatever its keys came from; where the edit position stands inside one of them
// (a redirected input edits byte by byte), the cursor stands on that character.
class ScreenEcho {
 public:
  explicit ScreenEcho(CharacterSet display) : display_(display) {}

  ScreenReply show(const EditedReply& reply) const;

 private:
  CharacterSet display_;
};

}  // namespace kelpra
