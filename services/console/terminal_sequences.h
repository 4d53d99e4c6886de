#pragma once

#include <string>

namespace kelpra {

// The only escape sequences the console sends, all understood by xterm-compatible terminals
// and the Linux console:
//   ESC [ row ; col H     cursor position (CUP)
//   ESC [ 0 m ESC [ 2 J   normal colours, then erase the whole display (SGR 0, ED 2)
//   ESC [ top ; bottom r  scroll region (DECSTBM); ESC [ r resets it; both home the cursor
//   ESC 7, ESC 8          save and restore the cursor (DECSC, DECRC)
//   ESC [ ? 25 l / h      hide and show the cursor (DECTCEM)
namespace sequences {

inline void cursorTo(std::string& out, int row, int column) {
  out += "\x1b[" + std::to_string(row) + ';' + std::to_string(column) + 'H';
}
inline void eraseDisplay(std::string& out) {
  out += "\x1b[0m\x1b[2J";
}
inline void setScrollRegion(std::string& out, int top, int bottom) {
  out += "\x1b[" + std::to_string(top) + ';' + std::to_string(bottom) + 'r';
}
inline void resetScrollRegion(std::string& out) {
  out += "\x1b[r";
}
inline void saveCursor(std::string& out) {
  out +=
      "\x1b"
      "7";
}
inline void restoreCursor(std::string& out) {
  out +=
      "\x1b"
      "8";
}
inline void hideCursor(std::string& out) {
  out += "\x1b[?25l";
}
inline void showCursor(std::string& out) {
  out += "\x1b[?25h";
}

}  // namespace sequences
}  // namespace kelpra
