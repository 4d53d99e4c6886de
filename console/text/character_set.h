#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kelpra {

// The columns that the display gives a character: 1 or 2 for one it shows in its own cells,
// 0 for one that joins the character before it (a combining mark, a variation selector),
// anything else (-1 for a control or an unknown one) for one it cannot show.
using CharacterWidth = int (*)(char32_t codePoint);

// What one shown character is made of: its bytes in the text and the columns it takes.
struct TextUnit {
  std::size_t size;
  int columns;
};

// How the display shows the bytes of a text. On a UTF-8 display, bytes that form valid UTF-8
// of a character one or two columns wide are shown as that character, together with the
// characters of width 0 that follow it (combining marks, variation selectors). A valid
// character that the display cannot show (a control, a separator, one that the width
// function does not know) or that shows nothing on its own (a format character such as
// U+200B, see isInvisible) takes one cell, shown as the placeholder glyph, so that no
// character of a text hides. Every other byte is one character of its own, shown as its code
// page 437 glyph (or "?" where the display does not take UTF-8). A character of width 0 with
// nothing before it stands on a blank of its own. The line editor moves over and deletes these
// same units.
class CharacterSet {
 public:
  // Every byte a character of its own, as on a display that does not take UTF-8.
  CharacterSet() = default;
  CharacterSet(bool utf8, CharacterWidth width) : utf8_(utf8), width_(width) {}

  bool utf8() const { return utf8_; }
  // The same display with every byte a character of its own, as the keys of a redirected
  // input are edited.
  CharacterSet byBytes() const { return CharacterSet(utf8_, nullptr); }
  // The unit that starts at byte `at` of the text.
  TextUnit unitAt(std::string_view text, std::size_t at) const;
  // Appends the bytes that show the unit on the display.
  void appendGlyph(std::string& out, std::string_view unit) const;
  // The start of the unit that holds byte `at` (units are found from the start of the text);
  // the text's size for `at` at or past its end.
  std::size_t unitStart(std::string_view text, std::size_t at) const;
  // The columns that the text takes.
  int columns(std::string_view text) const;
  // True when the text begins with a character of width 0, which joins the one before it.
  bool joinsBefore(std::string_view text) const {
    return !text.empty() && characterAt(text, 0).columns == 0;
  }

 private:
  // How one character is shown.
  enum class Shown {
    // As its UTF-8 bytes.
    Itself,
    // As the placeholder glyph, in one cell.
    Placeholder,
    // A byte, as its glyph.
    Byte,
  };
  struct Character {
    std::size_t size;
    int columns;
    Shown shown;
  };
  // The character at byte `at` alone: a UTF-8 character that the display shows (columns 0, 1
  // or 2) or stands for by the placeholder (one column), else the byte (one column).
  Character characterAt(std::string_view text, std::size_t at) const;

  bool utf8_ = false;
  CharacterWidth width_ = nullptr;
};

}  // namespace kelpra
