#pragma once

#include <termios.h>

#include <string_view>
#include <vector>

namespace kelpra {

// What a fatal signal (a crash, or any signal whose default action ends the process and that
// the run does not handle otherwise) puts back before the process dies of it: the keyboard
// terminal's settings and the bytes that restore the display. Only what is registered is put
// back; the handler makes only calls that are safe in a signal handler.
class TerminalRescue {
 public:
  // The terminal's settings to put back (a descriptor of -1 for none).
  static void rescueSettings(int fd, const termios& settings);
  // The bytes that restore the display (none after the descriptor -1). They must stay valid
  // while they are registered.
  static void rescueDisplay(int fd, std::string_view bytes);

  // The handler that rescues the terminal, then ends the process by the same signal.
  static void (*handler())(int);
  // The signals that it handles.
  static std::vector<int> fatalSignals();
  // A stack of its own for the handler, for a crash that comes from a stack that has run out.
  static void useOwnStack(bool on);
};

}  // namespace kelpra
