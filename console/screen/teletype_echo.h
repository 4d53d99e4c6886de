#pragma once

#include <string>

#include "console/screen/edited_reply.h"
#include "console/text/character_set.h"

namespace kelpra {

// What turns a teletype line from showing one state of a reply into showing another: the
// cursor goes back over `back` columns, `text` is written, `blanks` blanks cover what was
// left over, and the cursor goes back over `backAfter` columns to the edit position.
struct TeletypeChange {
  int back = 0;
  std::string text;
  int blanks = 0;
  int backAfter = 0;

  friend bool operator==(const TeletypeChange&, const TeletypeChange&) = default;
};

// The echo on a teletype display, which cannot move its cursor: characters are echoed as
// typed, the cursor goes back with backspaces and a deleted character becomes a blank
// (backspace, blank, backspace). The reply stands on one line, which the terminal may wrap.
// The reply is shown in the characters of the display, whatever its keys came from; where
// the edit position stands inside one of them, the cursor stands before that character.
class TeletypeEcho {
 public:
  explicit TeletypeEcho(CharacterSet display) : display_(display) {}

  // From the line showing `shown` (with the cursor at its edit position) to showing `now`.
  TeletypeChange change(const EditedReply& shown, const EditedReply& now) const;

 private:
  CharacterSet display_;
};

}  // namespace kelpra
