#pragma once

#include <string>

namespace kelpra {

// The keys that the line editor knows.
enum class KeyKind {
  Character,
  Enter,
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
};

struct Key {
  KeyKind kind;
  // The bytes of the character, for KeyKind::Character: one byte, or the UTF-8 encoding of
  // one character typed on a UTF-8 terminal.
  std::string text = {};

  friend bool operator==(const Key&, const Key&) = default;
};

}  // namespace kelpra
