#pragma once

#include <termios.h>

namespace kelpra {

// Raw mode on the keyboard's terminal for as long as the object lives: restored exactly as
// it was found, once, when restore() is called or the object goes away, and by a fatal
// signal too. Only what raw mode changed is put back: settings that someone else made while
// the run was stopped (the shell that took the terminal back) stay, and putting back never
// stops the process, in the background either. Keys that the terminal took in before raw
// mode began are read as it delivered them under its earlier settings.
class RawMode {
 public:
  // Does nothing when the descriptor is no terminal. A run started in the background stops
  // here (SIGTTOU) until it is brought to the foreground; a terminating signal that comes
  // meanwhile ends the attempt.
  explicit RawMode(int fd);
  RawMode(const RawMode&) = delete;
  RawMode& operator=(const RawMode&) = delete;
  ~RawMode() { restore(); }

  // Raw mode again after someone else changed the settings (the process was stopped and
  // continued); the keys taken in meanwhile are read as those settings delivered them.
  void reapply();
  // The settings as they were found, while the run is suspended; reapply() takes raw mode
  // again.
  void release();
  // The settings as they were found, for good.
  void restore();

  // The byte as a key: Enter that the earlier settings turned into 10 is 13 again.
  unsigned char asKey(unsigned char byte);
  // The keys taken in so far were dropped.
  void forgetTakenIn() { takenIn_ = 0; }

 private:
  void apply();
  // Puts the found settings back when raw mode is in force and the terminal still holds it.
  void putBack();

  int fd_;
  termios saved_{};
  bool started_ = false;
  // Raw mode is in force, with the settings as the terminal reported them after the change.
  bool inForce_ = false;
  termios raw_{};
  // The bytes that were waiting when raw mode began, and whether those settings turned a
  // carriage return into a line feed.
  int takenIn_ = 0;
  bool crWasNl_ = false;
};

}  // namespace kelpra
