#pragma once

#include <string>

namespace kelpra {

// The keys that the line editor knows.
enum class KeyKind {
  Character,
  Enter,
  // A line feed (Ctrl-J, or the line end of a Unix text): ends a reply that holds something,
  // and does nothing to one that is still empty, so that CR LF ends a reply once.
  LineFeed,
  Backspace,
  Delete,
  Escape,
  Left,
  Right,
  Home,
  End,
  Insert,
  Tab,
  Break,
  // Ctrl-Z at a terminal: not for the editor; the run is suspended as a shell job.
  Suspend,
};

struct Key {
  KeyKind kind;
  // The bytes of the character, for KeyKind::Character: one byte, or the UTF-8 encoding of
  // one character typed on a UTF-8 terminal.
  std::string text = {};

  friend bool operator==(const Key&, const Key&) = default;
};

}  // namespace kelpra
