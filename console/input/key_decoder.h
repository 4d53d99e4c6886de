#pragma once

#include <string>
#include <vector>

#include "console/input/keys.h"

namespace kelpra {

// Where the keys come from, which decides what their bytes mean.
enum class KeySource {
  // A redirected input: every byte is the key of its own byte in the line editor's table.
  Redirected,
  // A terminal that cannot move the cursor: the same table, with the terminal's Backspace
  // (byte 127) as Backspace and Ctrl-Z as the suspend key.
  Teletype,
  // A terminal: also the escape sequences of keys ("ESC [" forms) and the control keys
  // Ctrl-A, E, B, F, D and U.
  Terminal,
};

// Turns input bytes into keys, one byte at a time. Only "ESC [" begins a sequence, and only
// the bytes that the caller feeds before the short wait runs out belong to it (see
// timeout()). A sequence is a key only in the forms that terminals send for keys in the modes
// this program leaves them in: "[" and a final letter of a cursor or editing key (A to D, F,
// H, Z for Shift-Tab), perhaps after digits and ";" (then E and P to S end one too), digits
// and "~", or, from the Linux console, "[[" and A to E. Everything else that follows Esc was
// typed: Esc is the Esc key, and the bytes after it are given back as the keys they are on
// their own, in order, the byte that cut the sequence short included, so that no byte is
// ever lost. "ESC O" in particular is never a key: the cursor keys send it only in the
// application mode that the program never asks for, so "O" after Esc is the letter, however
// the bytes arrive (a name such as ODYSSEY typed after Esc keeps every letter). Only a name
// that starts with "[" and such a letter, typed right after Esc and fed together with it,
// cannot be told from the key. No sequence is Enter. From a UTF-8 terminal the bytes of one
// character are one key.
class KeyDecoder {
 public:
  KeyDecoder(KeySource source, bool utf8) : source_(source), utf8_(utf8) {}

  // The keys that the byte completes, in order (none, one or more).
  std::vector<Key> feed(unsigned char byte);
  // No byte followed within the short wait: a lone Esc is the Esc key, the bytes of an
  // unfinished character are characters of their own, and the bytes of an unfinished
  // sequence were typed after Esc: Esc, then the keys of its bytes.
  std::vector<Key> timeout();
  // True while a sequence or a character has begun, so the next byte is waited for only
  // briefly.
  bool pending() const { return state_ != State::Ground; }

 private:
  enum class State {
    Ground,
    // The first bytes of a UTF-8 character seen.
    Character,
    // Esc seen.
    Escape,
    // Esc "[" seen, perhaps with digits and ";" after it; a final byte ends it.
    Csi,
    // Esc "[" "[" seen (Linux console function keys): a letter from A to E ends it.
    CsiBracket,
  };

  // Hands the byte to the function of the current state. Each appends the keys that the
  // byte completes and sets the next state.
  void step(unsigned char byte, std::vector<Key>& keys);
  void ground(unsigned char byte, std::vector<Key>& keys);
  void character(unsigned char byte, std::vector<Key>& keys);
  void escape(unsigned char byte, std::vector<Key>& keys);
  void csi(unsigned char byte, std::vector<Key>& keys);
  void csiBracket(unsigned char byte, std::vector<Key>& keys);

  // Back to Ground with nothing pending.
  void toGround();
  // The key of a byte that stands alone, if it has one.
  void byteKey(unsigned char byte, std::vector<Key>& keys) const;
  // The bytes of an unfinished character, each a character of its own.
  void flushCharacter(std::vector<Key>& keys);
  // The bytes after Esc were no key's sequence: Esc, then the keys of those bytes.
  void typedAfterEsc(std::vector<Key>& keys);
  // The byte cannot continue the sequence: its bytes were typed, and then this byte.
  void cut(unsigned char byte, std::vector<Key>& keys);

  KeySource source_;
  bool utf8_;
  State state_ = State::Ground;
  // The bytes of the unfinished character, or of the sequence after its Esc.
  std::string pending_;
  // The first parameter of a CSI sequence ("3" in Esc [ 3 ~); -1 while none.
  int parameter_ = -1;
  // A ";" came: the digits after it are modifiers, which do not change the key.
  bool parameterDone_ = false;
};

}  // namespace kelpra
