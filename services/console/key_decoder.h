#pragma once

#include <optional>

#include "services/console/keys.h"

namespace kelpra {

// Turns input bytes into keys, one byte at a time. From a terminal it also decodes the
// escape sequences of the cursor and editing keys (CSI and SS3 forms, and those ending in
// "~"); unknown sequences are consumed whole. From a redirected input every byte is the key
// of its own byte.
class KeyDecoder {
 public:
  explicit KeyDecoder(bool fromTerminal) : fromTerminal_(fromTerminal) {}

  // The key that the byte completes, if any.
  std::optional<Key> feed(unsigned char byte);
  // No byte followed within the short wait: a lone Esc is the Esc key, a cut-off sequence
  // is dropped.
  std::optional<Key> timeout();
  // True while a sequence has begun, so the next byte is waited for only briefly.
  bool pending() const { return state_ != State::Ground; }

 private:
  enum class State {
    Ground,
    // Esc seen.
    Escape,
    // Esc "[" seen; parameter and intermediate bytes follow, then a final byte.
    Csi,
    // Esc "[" "[" seen (Linux console function keys): one more byte ends it.
    CsiBracket,
    // Esc "O" seen.
    Ss3,
  };

  std::optional<Key> ground(unsigned char byte) const;
  std::optional<Key> finish(unsigned char final);

  bool fromTerminal_;
  State state_ = State::Ground;
  // The first parameter of a CSI sequence ("3" in Esc [ 3 ~); -1 while none.
  int parameter_ = -1;
  bool parameterDone_ = false;
};

}  // namespace kelpra
