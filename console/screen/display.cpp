/*
 * Splits a text into bells, line ends and characters, and leaves the last two to the virtual
 * functions of the concrete display.
 */
#include "console/screen/display.h"

namespace kelpra {

void Display::write(std::string_view text, std::string& out) {
  for (std::size_t at = 0; at < text.size();) {
    const char byte = text[at];
    if (byte == '\a') {
      out += '\a';
      ++at;
    } else if (byte == '\r' || byte == '\n') {
      // Each byte counts by itself, so CR LF makes two line ends.
      lineEnd(out);
      ++at;
    } else {
      const TextUnit unit = charset().unitAt(text, at);
      writeCharacter(text.substr(at, unit.size), unit.columns, out);
      at += unit.size;
    }
  }
}

}  // namespace kelpra
