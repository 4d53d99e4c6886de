#pragma once

#include <termios.h>

namespace kelpra {

// Raw mode on the keyboard's terminal for as long as the object lives: restored exactly as
// it was found, once, when restore() is called or the object goes away, and by a fatal
// signal too. Keys that the terminal took in before raw mode began are read as it
// delivered them under its earlier settings.
class RawMode {
 public:
  // Does nothing when the descriptor is no terminal.
  explicit RawMode(int fd);
  RawMode(const RawMode&) = delete;
  RawMode& operator=(const RawMode&) = delete;
  ~RawMode() { restore(); }

  // Raw mode again after someone else changed the settings (the process was stopped and
  // continued); the keys taken in meanwhile are read as those settings delivered them.
  void reapply();
  void restore();
  bool active() const { return active_; }

  // The byte as a key: Enter that the earlier settings turned into 10 is 13 again.
  unsigned char asKey(unsigned char byte);
  // The keys taken in so far were dropped.
  void forgetTakenIn() { takenIn_ = 0; }

 private:
  void apply();

  int fd_;
  termios saved_{};
  bool started_ = false;
  bool active_ = false;
  // The bytes that were waiting when raw mode began, and whether those settings turned a
  // carriage return into a line feed.
  int takenIn_ = 0;
  bool crWasNl_ = false;
};

}  // namespace kelpra
