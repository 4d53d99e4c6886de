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
  // A terminal: also the escape sequences of the cursor and editing keys (CSI and SS3
  // forms, and those ending in "~") and the control keys Ctrl-A, E, B, F, D and U.
  Terminal,
};

// Turns input bytes into keys, one byte at a time. Only "ESC [" and "ESC O" begin a
// sequence, and only the bytes that the caller feeds before the short wait runs out belong
// to it: Esc followed by any other byte is the Esc key and then the key of that byte, and
// so is "ESC O" followed by a byte that ends none of the keys a terminal sends that way
// (the cursor keys, Home, End, F1 to F4). No sequence is Enter. Unknown "ESC [" sequences
// are consumed whole. From a UTF-8 terminal the bytes of one character are one key.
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
    // Esc "[" seen; parameter and intermediate bytes follow, then a final byte.
    Csi,
    // Esc "[" "[" seen (Linux console function keys): one more byte ends it.
    CsiBracket,
    // Esc "O" seen, perhaps with a modifier digit.
    Ss3,
  };

  // Hands the byte to the function of the current state. Each appends the keys that the
  // byte completes and sets the next state.
  void step(unsigned char byte, std::vector<Key>& keys);
  void ground(unsigned char byte, std::vector<Key>& keys);
  void character(unsigned char byte, std::vector<Key>& keys);
  void escape(unsigned char byte, std::vector<Key>& keys);
  void csi(unsigned char byte, std::vector<Key>& keys);
  void csiBracket(unsigned char byte, std::vector<Key>& keys);
  void ss3(unsigned char byte, std::vector<Key>& keys);

  // Back to Ground with nothing pending.
  void toGround();
  // The key of a byte that stands alone, if it has one.
  void byteKey(unsigned char byte, std::vector<Key>& keys) const;
  // The bytes of an unfinished character, each a character of its own.
  void flushCharacter(std::vector<Key>& keys);
  // The bytes after Esc were no key's sequence: Esc, then the keys of those bytes.
  void typedAfterEsc(std::vector<Key>& keys);

  KeySource source_;
  bool utf8_;
  State state_ = State::Ground;
  // The bytes of the unfinished character, or of the sequence after its Esc.
  std::string pending_;
  // The first parameter of a CSI sequence ("3" in Esc [ 3 ~); -1 while none.
  int parameter_ = -1;
  bool parameterDone_ = false;
};

}  // namespace kelpra
