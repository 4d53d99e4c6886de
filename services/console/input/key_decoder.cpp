#include "services/console/input/key_decoder.h"

#include <optional>
#include <string_view>

#include "services/console/text/utf8.h"

namespace kelpra {

namespace {

constexpr unsigned char kEsc = 27;
constexpr unsigned char kDel = 127;

// The line editor's table: the key of each byte from a redirected input.
std::optional<KeyKind> tableKey(unsigned char byte) {
  switch (byte) {
    case 13:
      return KeyKind::Enter;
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

// The final bytes of the keys that terminals send as "ESC O" sequences: the cursor keys,
// Home, End, F1 to F4 and the keypad.
bool isSs3Final(unsigned char byte) {
  return std::string_view("ABCDEFHMPQRSXjklmnopqrstuvwxy").find(static_cast<char>(byte)) !=
         std::string_view::npos;
}

}  // namespace

void KeyDecoder::ground(unsigned char byte, std::vector<Key>& keys) {
  const bool terminal = source_ != KeySource::Redirected;
  if (byte == kDel && terminal) {
    keys.push_back({KeyKind::Backspace});
  } else if (byte >= 32) {
    keys.push_back({KeyKind::Character, std::string(1, static_cast<char>(byte))});
  } else if (const auto kind = tableKey(byte)) {
    keys.push_back({*kind});
  } else if (source_ == KeySource::Terminal) {
    if (const auto extra = terminalControlKey(byte)) keys.push_back({*extra});
  }
}

void KeyDecoder::typedAfterEsc(std::vector<Key>& keys) {
  const std::string bytes = std::move(sequence_);
  sequence_.clear();
  state_ = State::Ground;
  keys.push_back({KeyKind::Escape});
  for (const char byte : bytes) step(static_cast<unsigned char>(byte), keys);
}

void KeyDecoder::flushCharacter(std::vector<Key>& keys) {
  const std::string bytes = std::move(character_);
  character_.clear();
  for (const char byte : bytes) ground(static_cast<unsigned char>(byte), keys);
}

std::vector<Key> KeyDecoder::feed(unsigned char byte) {
  std::vector<Key> keys;
  step(byte, keys);
  return keys;
}

void KeyDecoder::step(unsigned char byte, std::vector<Key>& keys) {
  if (!character_.empty()) {
    const std::string candidate = character_ + static_cast<char>(byte);
    if (decodeMultibyte(candidate, 0)) {
      keys.push_back({KeyKind::Character, candidate});
      character_.clear();
      return;
    }
    if (isIncompleteMultibyte(candidate)) {
      character_ = candidate;
      return;
    }
    // Not a character: the bytes so far stand alone and this one starts afresh.
    flushCharacter(keys);
  }
  switch (state_) {
    case State::Ground:
      if (byte == kEsc && source_ == KeySource::Terminal) {
        state_ = State::Escape;
        return;
      }
      if (utf8_ && source_ != KeySource::Redirected &&
          isIncompleteMultibyte(std::string(1, static_cast<char>(byte)))) {
        character_.assign(1, static_cast<char>(byte));
        return;
      }
      ground(byte, keys);
      return;
    case State::Escape:
      if (byte == '[') {
        state_ = State::Csi;
        sequence_.assign(1, static_cast<char>(byte));
        parameter_ = -1;
        parameterDone_ = false;
        return;
      }
      if (byte == 'O') {
        state_ = State::Ss3;
        sequence_.assign(1, static_cast<char>(byte));
        return;
      }
      // A lone Esc, then the key of this byte (which may be the next Esc).
      keys.push_back({KeyKind::Escape});
      state_ = State::Ground;
      step(byte, keys);
      return;
    case State::Csi:
      sequence_ += static_cast<char>(byte);
      if (byte == '[' && parameter_ < 0 && !parameterDone_) {
        state_ = State::CsiBracket;
        return;
      }
      if (byte >= '0' && byte <= '9') {
        if (!parameterDone_) parameter_ = (parameter_ < 0 ? 0 : parameter_ * 10) + (byte - '0');
        if (parameter_ > 9999) parameter_ = 9999;
        return;
      }
      if (byte >= 0x20 && byte <= 0x3F) {
        parameterDone_ = true;  // ";" and the rest: modifiers that do not change the key
        return;
      }
      if (byte >= 0x40 && byte <= 0x7E) {
        finish(byte, keys);
        return;
      }
      // A byte that cannot stand in a sequence ends it and counts as a key of its own.
      sequence_.clear();
      state_ = State::Ground;
      step(byte, keys);
      return;
    case State::CsiBracket:
      sequence_.clear();
      state_ = State::Ground;
      return;
    case State::Ss3:
      // One modifier digit at most ("ESC O 5 D"), as the terminals that send one have it.
      if (byte >= '0' && byte <= '9' && sequence_.size() == 1) {
        sequence_ += static_cast<char>(byte);
        return;
      }
      if (isSs3Final(byte)) {
        parameter_ = -1;
        finish(byte, keys);
        return;
      }
      // No key's sequence: what followed Esc was typed, and so is this byte.
      sequence_ += static_cast<char>(byte);
      typedAfterEsc(keys);
      return;
  }
}

void KeyDecoder::finish(unsigned char final, std::vector<Key>& keys) {
  const bool ss3 = state_ == State::Ss3;
  state_ = State::Ground;
  sequence_.clear();
  const auto add = [&](KeyKind kind) { keys.push_back({kind}); };
  switch (final) {
    case 'D':
      return add(KeyKind::Left);
    case 'C':
      return add(KeyKind::Right);
    case 'H':
      return add(KeyKind::Home);
    case 'F':
      return add(KeyKind::End);
    case 'M':
      // Keypad Enter in application mode.
      if (ss3) add(KeyKind::Enter);
      return;
    case '~':
      switch (parameter_) {
        case 1:
        case 7:
          return add(KeyKind::Home);
        case 4:
        case 8:
          return add(KeyKind::End);
        case 2:
          return add(KeyKind::Insert);
        case 3:
          return add(KeyKind::Delete);
        default:
          return;
      }
    default:
      return;
  }
}

std::vector<Key> KeyDecoder::timeout() {
  std::vector<Key> keys;
  flushCharacter(keys);
  if (state_ == State::Escape) {
    keys.push_back({KeyKind::Escape});
    state_ = State::Ground;
  } else if (state_ != State::Ground) {
    // A sequence left unfinished by the wait was typed by hand after Esc.
    typedAfterEsc(keys);
  }
  return keys;
}

}  // namespace kelpra
