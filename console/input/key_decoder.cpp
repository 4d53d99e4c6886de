#include "console/input/key_decoder.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "console/text/utf8.h"

namespace kelpra {

namespace {

constexpr unsigned char kEsc = 27;
constexpr unsigned char kDel = 127;
constexpr unsigned char kLineFeed = 10;
constexpr unsigned char kCtrlZ = 26;
// The largest CSI parameter kept; longer digit strings stay at it.
constexpr int kParameterLimit = 9999;
// The most bytes after Esc that a key's sequence holds here; a longer run of digits was typed.
constexpr std::size_t kLongestSequence = 16;

// The line editor's table: the key of each byte from a redirected input.
std::optional<KeyKind> tableKey(unsigned char byte) {
  switch (byte) {
    case 13:
      return KeyKind::Enter;
    case kLineFeed:
      return KeyKind::LineFeed;
    case 8:
      return KeyKind::Backspace;
    case kEsc:
      return KeyKind::Escape;
    case 29:
      return KeyKind::Left;
    case 28:
      return KeyKind::Right;
    case 11:
      return KeyKind::Home;
    case 14:
      return KeyKind::End;
    case 18:
      return KeyKind::Insert;
    case 9:
      return KeyKind::Tab;
    case 3:
      return KeyKind::Break;
    default:
      return std::nullopt;
  }
}

// The control keys that a terminal adds to the table.
std::optional<KeyKind> terminalControlKey(unsigned char byte) {
  switch (byte) {
    case 1:  // Ctrl-A
      return KeyKind::Home;
    case 5:  // Ctrl-E
      return KeyKind::End;
    case 2:  // Ctrl-B
      return KeyKind::Left;
    case 6:  // Ctrl-F
      return KeyKind::Right;
    case 4:  // Ctrl-D
      return KeyKind::Delete;
    case 21:  // Ctrl-U clears the reply, as Esc does
      return KeyKind::Escape;
    default:
      return std::nullopt;
  }
}

// The key of a CSI sequence's final letter that moves the cursor.
std::optional<KeyKind> cursorKey(unsigned char final) {
  switch (final) {
    case 'D':
      return KeyKind::Left;
    case 'C':
      return KeyKind::Right;
    case 'H':
      return KeyKind::Home;
    case 'F':
      return KeyKind::End;
    default:
      return std::nullopt;
  }
}

// The key of "ESC [ n ~".
std::optional<KeyKind> tildeKey(int parameter) {
  switch (parameter) {
    case 1:
    case 7:
      return KeyKind::Home;
    case 4:
    case 8:
      return KeyKind::End;
    case 2:
      return KeyKind::Insert;
    case 3:
      return KeyKind::Delete;
    default:
      return std::nullopt;
  }
}

// The final letters of the keys that terminals send as "ESC [" and the letter: the cursor
// keys, Home, End and Shift-Tab. With digits or ";" before it, the letter may also be one of
// keypad 5 (E) and F1 to F4 (P to S), and "~" ends the keys numbered by their digits.
bool endsPlainCsi(unsigned char byte) {
  return std::string_view("ABCDFHZ").find(static_cast<char>(byte)) != std::string_view::npos;
}
bool endsCsiWithParameters(unsigned char byte) {
  return endsPlainCsi(byte) ||
         std::string_view("EPQRS~").find(static_cast<char>(byte)) != std::string_view::npos;
}

bool isDigit(unsigned char byte) {
  return byte >= '0' && byte <= '9';
}

}  // namespace

std::vector<Key> KeyDecoder::feed(unsigned char byte) {
  std::vector<Key> keys;
  step(byte, keys);
  return keys;
}

std::vector<Key> KeyDecoder::timeout() {
  std::vector<Key> keys;
  switch (state_) {
    case State::Ground:
      break;
    case State::Character:
      flushCharacter(keys);
      break;
    case State::Escape:
      keys.push_back({KeyKind::Escape});
      toGround();
      break;
    case State::Csi:
    case State::CsiBracket:
      // A sequence left unfinished by the wait was typed by hand after Esc.
      typedAfterEsc(keys);
      break;
  }
  return keys;
}

void KeyDecoder::step(unsigned char byte, std::vector<Key>& keys) {
  switch (state_) {
    case State::Ground:
      return ground(byte, keys);
    case State::Character:
      return character(byte, keys);
    case State::Escape:
      return escape(byte, keys);
    case State::Csi:
      return csi(byte, keys);
    case State::CsiBracket:
      return csiBracket(byte, keys);
  }
}

void KeyDecoder::ground(unsigned char byte, std::vector<Key>& keys) {
  if (byte == kEsc && source_ == KeySource::Terminal) {
    state_ = State::Escape;
    return;
  }
  if (utf8_ && source_ != KeySource::Redirected &&
      isIncompleteMultibyte(std::string_view(reinterpret_cast<const char*>(&byte), 1))) {
    state_ = State::Character;
    pending_.assign(1, static_cast<char>(byte));
    return;
  }
  byteKey(byte, keys);
}

void KeyDecoder::character(unsigned char byte, std::vector<Key>& keys) {
  const std::string candidate = pending_ + static_cast<char>(byte);
  if (decodeMultibyte(candidate, 0)) {
    toGround();
    keys.push_back({KeyKind::Character, candidate});
  } else if (isIncompleteMultibyte(candidate)) {
    pending_ = candidate;
  } else {
    // Not a character: the bytes so far stand alone and this one starts afresh.
    flushCharacter(keys);
    ground(byte, keys);
  }
}

void KeyDecoder::escape(unsigned char byte, std::vector<Key>& keys) {
  if (byte == '[') {
    state_ = State::Csi;
    pending_.assign(1, static_cast<char>(byte));
    parameter_ = -1;
    parameterDone_ = false;
    return;
  }
  // A lone Esc, then the key of this byte (which may be the next Esc).
  keys.push_back({KeyKind::Escape});
  toGround();
  ground(byte, keys);
}

void KeyDecoder::csi(unsigned char byte, std::vector<Key>& keys) {
  const bool parameters = pending_.size() > 1;
  if (byte == '[' && !parameters) {
    state_ = State::CsiBracket;
    pending_ += static_cast<char>(byte);
  } else if ((isDigit(byte) || byte == ';') && pending_.size() < kLongestSequence) {
    pending_ += static_cast<char>(byte);
    if (byte == ';') {
      parameterDone_ = true;
    } else if (!parameterDone_) {
      parameter_ = std::min((parameter_ < 0 ? 0 : parameter_ * 10) + (byte - '0'), kParameterLimit);
    }
  } else if (parameters ? endsCsiWithParameters(byte) : endsPlainCsi(byte)) {
    toGround();
    const auto key = byte == '~' ? tildeKey(parameter_) : cursorKey(byte);
    if (key) keys.push_back({*key});
  } else {
    cut(byte, keys);
  }
}

void KeyDecoder::csiBracket(unsigned char byte, std::vector<Key>& keys) {
  // F1 to F5, which do nothing.
  if (byte >= 'A' && byte <= 'E') {
    toGround();
  } else {
    cut(byte, keys);
  }
}

void KeyDecoder::toGround() {
  state_ = State::Ground;
  pending_.clear();
}

void KeyDecoder::byteKey(unsigned char byte, std::vector<Key>& keys) const {
  const bool terminal = source_ != KeySource::Redirected;
  if (byte == kDel && terminal) {
    keys.push_back({KeyKind::Backspace});
  } else if (byte == kCtrlZ && terminal) {
    keys.push_back({KeyKind::Suspend});
  } else if (byte >= 32) {
    keys.push_back({KeyKind::Character, std::string(1, static_cast<char>(byte))});
  } else if (const auto kind = tableKey(byte)) {
    keys.push_back({*kind});
  } else if (source_ == KeySource::Terminal) {
    if (const auto extra = terminalControlKey(byte)) keys.push_back({*extra});
  }
}

void KeyDecoder::flushCharacter(std::vector<Key>& keys) {
  const std::string bytes = std::move(pending_);
  toGround();
  for (const char byte : bytes) byteKey(static_cast<unsigned char>(byte), keys);
}

void KeyDecoder::typedAfterEsc(std::vector<Key>& keys) {
  const std::string bytes = std::move(pending_);
  toGround();
  keys.push_back({KeyKind::Escape});
  // Printable bytes only: each is the character it is.
  for (const char byte : bytes) ground(static_cast<unsigned char>(byte), keys);
}

void KeyDecoder::cut(unsigned char byte, std::vector<Key>& keys) {
  typedAfterEsc(keys);
  ground(byte, keys);
}

}  // namespace kelpra
