#include "services/console/key_decoder.h"

namespace kelpra {

namespace {

constexpr unsigned char kEsc = 27;

// Bytes that are keys from a terminal and from a redirected input alike.
std::optional<Key> controlKey(unsigned char byte) {
  switch (byte) {
    case 13:
      return Key{KeyKind::Enter};
    case 8:
      return Key{KeyKind::Backspace};
    case 29:
    case 2:  // Ctrl-B
      return Key{KeyKind::Left};
    case 28:
    case 6:  // Ctrl-F
      return Key{KeyKind::Right};
    case 11:
    case 1:  // Ctrl-A
      return Key{KeyKind::Home};
    case 14:
    case 5:  // Ctrl-E
      return Key{KeyKind::End};
    case 18:
      return Key{KeyKind::Insert};
    case 9:
      return Key{KeyKind::Tab};
    case 3:
      return Key{KeyKind::Break};
    case 4:  // Ctrl-D
      return Key{KeyKind::Delete};
    case 21:  // Ctrl-U clears the reply, as Esc does
      return Key{KeyKind::Escape};
    default:
      return std::nullopt;
  }
}

}  // namespace

std::optional<Key> KeyDecoder::ground(unsigned char byte) const {
  if (byte >= 32 && !(byte == 127 && fromTerminal_)) return Key{KeyKind::Character, byte};
  if (byte == 127) return Key{KeyKind::Backspace};
  if (byte == kEsc) return Key{KeyKind::Escape};
  return controlKey(byte);
}

std::optional<Key> KeyDecoder::feed(unsigned char byte) {
  switch (state_) {
    case State::Ground:
      if (byte == kEsc && fromTerminal_) {
        state_ = State::Escape;
        return std::nullopt;
      }
      return ground(byte);
    case State::Escape:
      if (byte == '[') {
        state_ = State::Csi;
        parameter_ = -1;
        parameterDone_ = false;
        return std::nullopt;
      }
      if (byte == 'O') {
        state_ = State::Ss3;
        return std::nullopt;
      }
      if (byte == kEsc) return Key{KeyKind::Escape};  // the first Esc was alone
      // Esc and any other byte (Alt and a key): a sequence of no use here.
      state_ = State::Ground;
      return std::nullopt;
    case State::Csi:
      if (byte == '[' && parameter_ < 0 && !parameterDone_) {
        state_ = State::CsiBracket;
        return std::nullopt;
      }
      if (byte >= '0' && byte <= '9') {
        if (!parameterDone_) parameter_ = (parameter_ < 0 ? 0 : parameter_ * 10) + (byte - '0');
        if (parameter_ > 9999) parameter_ = 9999;
        return std::nullopt;
      }
      if (byte >= 0x20 && byte <= 0x3F) {
        parameterDone_ = true;  // ";" and the rest: modifiers that do not change the key
        return std::nullopt;
      }
      if (byte >= 0x40 && byte <= 0x7E) return finish(byte);
      // A byte that cannot stand in a sequence ends it and counts as a key of its own.
      state_ = State::Ground;
      return ground(byte);
    case State::CsiBracket:
      state_ = State::Ground;
      return std::nullopt;
    case State::Ss3:
      if (byte >= 0x20 && byte <= 0x3F) return std::nullopt;
      if (byte >= 0x40 && byte <= 0x7E) {
        parameter_ = -1;
        return finish(byte);
      }
      state_ = State::Ground;
      return ground(byte);
  }
  return std::nullopt;
}

std::optional<Key> KeyDecoder::finish(unsigned char final) {
  const bool ss3 = state_ == State::Ss3;
  state_ = State::Ground;
  switch (final) {
    case 'D':
      return Key{KeyKind::Left};
    case 'C':
      return Key{KeyKind::Right};
    case 'H':
      return Key{KeyKind::Home};
    case 'F':
      return Key{KeyKind::End};
    case 'M':
      // Keypad Enter in application mode.
      if (ss3) return Key{KeyKind::Enter};
      return std::nullopt;
    case '~':
      switch (parameter_) {
        case 1:
        case 7:
          return Key{KeyKind::Home};
        case 4:
        case 8:
          return Key{KeyKind::End};
        case 2:
          return Key{KeyKind::Insert};
        case 3:
          return Key{KeyKind::Delete};
        default:
          return std::nullopt;
      }
    default:
      return std::nullopt;
  }
}

std::optional<Key> KeyDecoder::timeout() {
  const bool loneEscape = state_ == State::Escape;
  state_ = State::Ground;
  if (loneEscape) return Key{KeyKind::Escape};
  return std::nullopt;
}

}  // namespace kelpra
