#pragma once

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
  // The character, for KeyKind::Character.
  unsigned char byte = 0;

  friend bool operator==(const Key&, const Key&) = default;
};

}  // namespace kelpra
