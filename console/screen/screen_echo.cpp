/*
 * Adds up the cells' byte sizes to turn the edit position into a cell index.
 */
#include "console/screen/screen_echo.h"

namespace kelpra {

ScreenReply ScreenEcho::show(const EditedReply& reply) const {
  ScreenReply shown{cellsOf(reply.text, display_), 0};
  std::size_t at = 0;
  // Cells of 1 and 2 bytes with position 2 give cursor 1.
  while (shown.cursor < shown.cells.size() &&
         at + shown.cells[shown.cursor].text.size() <= reply.position) {
    at += shown.cells[shown.cursor].text.size();
    ++shown.cursor;
  }
  return shown;
}

}  // namespace kelpra
