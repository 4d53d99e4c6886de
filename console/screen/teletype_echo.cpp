/*
 * Works out, without writing anything, how to turn one shown reply into another by keeping their
 * common start and rewriting the rest.
 */
#include "console/screen/teletype_echo.h"

#include <algorithm>

namespace kelpra {

TeletypeChange TeletypeEcho::change(const EditedReply& shown, const EditedReply& now) const {
  const CharacterSet& charset = display_;
  // The first character that differs between the line and the reply.
  std::size_t same = 0;
  while (same < shown.text.size() && same < now.text.size()) {
    const std::size_t size = charset.unitAt(shown.text, same).size;
    // Sizes are compared first, so that the common start ends between whole characters.
    if (charset.unitAt(now.text, same).size != size ||
        shown.text.substr(same, size) != now.text.substr(same, size)) {
      break;
    }
    same += size;
  }
  TeletypeChange change;
  const std::size_t cursor = charset.unitStart(shown.text, shown.position);
  if (cursor > same) {
    change.back = charset.columns(shown.text.substr(same, cursor - same));
  } else {
    // Forward by writing again what the line already shows.
    change.text = shown.text.substr(cursor, same - cursor);
  }
  change.text += now.text.substr(same);
  change.blanks = std::max(
      0, charset.columns(shown.text.substr(same)) - charset.columns(now.text.substr(same)));
  // The cursor is then behind the blanks. From "abc" at 2 to "ac" at 1: back 1, text "c", blanks
  // 1, backAfter 1 + 1 = 2.
  change.backAfter =
      change.blanks + charset.columns(now.text.substr(charset.unitStart(now.text, now.position)));
  return change;
}

}  // namespace kelpra
