#pragma once

#include <string>
#include <string_view>

namespace kelpra {

// The only escape sequences the console sends, all understood by xterm-compatible terminals
// and the Linux console (a teletype display gets none of them):
//   ESC [ row ; col H     cursor position (CUP)
//   ESC [ 0 m ESC [ 2 J   normal colours, then erase the whole display (SGR 0, ED 2)
//   ESC [ K               erase from the cursor to the end of its row (EL 0)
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
inline void eraseToEndOfLine(std::string& out) {
  out += "\x1b[K";
}
inline void setScrollRegion(std::string& out, int top, int bottom) {
  out += "\x1b[" + std::to_string(top) + ';' + std::to_string(bottom) + 'r';
}
inline void resetScrollRegion(std::string& out) {
  out += "\x1b[r";
}
inline void hideCursor(std::string& out) {
  out += "\x1b[?25l";
}
inline void showCursor(std::string& out) {
  out += "\x1b[?25h";
}

// What the display gets back at the end of a run, followed by a line end for the ends that
// a signal brings, so that the shell's next words start on a line of their own. It is one
// fixed string, as a signal handler must send it: the scroll region reset with the cursor
// kept where it is (saved and restored around the reset), and the cursor shown.
inline constexpr std::string_view kRestoreThenLineEnd =
    "\x1b"
    "7"
    "\x1b[r"
    "\x1b"
    "8"
    "\x1b[?25h\r\n";
inline constexpr std::string_view kRestore =
    kRestoreThenLineEnd.substr(0, kRestoreThenLineEnd.size() - 2);
// The line end alone, for a teletype display.
inline constexpr std::string_view kLineEnd = kRestoreThenLineEnd.substr(kRestore.size());

}  // namespace sequences
}  // namespace kelpra
