#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "console/screen/display.h"
#include "console/text/character_set.h"

namespace kelpra {

// The console's edges: the display, the standard output, the keyboard or redirected input.
// The posix implementation makes only system calls; tests put a script in its place.
class ConsoleIo {
 public:
  // What readByte gives when no byte came within the wait.
  static constexpr int kNoByte = -1;
  // What readByte gives when the input has run out (or its terminal hung up).
  static constexpr int kEndOfInput = -2;
  // What readByte gives when a signal ended the wait: a change of the display's size, a
  // continue after a stop, a stop asked for from outside or the interrupt key (see the take
  // functions).
  static constexpr int kWoken = -3;

  virtual ~ConsoleIo() = default;

  // The channels, decided once at start.
  virtual bool inputIsConsole() const = 0;
  virtual bool outputIsConsole() const = 0;
  // False when no terminal is used for display-only output (and when both channels are
  // redirected, when no terminal is touched at all).
  virtual bool hasDisplay() const = 0;
  // True when the display is a teletype, which cannot move its cursor: it gets lines of text
  // and no escape sequence.
  virtual bool teletype() const = 0;
  // How the display shows characters.
  virtual CharacterSet characterSet() const = 0;

  // Each write is complete before it returns; failures are not reported.
  virtual void writeDisplay(std::string_view bytes) = 0;
  virtual void writeOutput(std::string_view bytes) = 0;

  // The next input byte, kNoByte after waitMilliseconds without one (a negative wait waits
  // for ever, and a wait of 0 takes only a byte that is already there), kWoken, or
  // kEndOfInput. Raises RunSignal once a terminating signal has come.
  virtual int readByte(int waitMilliseconds) = 0;
  // A clock that only goes forward, in milliseconds, for deadlines that span several reads.
  virtual std::int64_t clockMilliseconds() = 0;
  // Drops the keys typed ahead and not yet read.
  virtual void discardTypedAhead() = 0;
  // A short pause that a terminating signal cuts off.
  virtual void pause(int milliseconds) = 0;

  // The display's size, nullopt when it cannot be asked.
  virtual std::optional<DisplaySize> displaySize() = 0;
  // Each true once after the display's size changed, after the process was continued
  // after a stop, after the interrupt key came as a signal, and after a stop was asked for
  // from outside (SIGTSTP).
  virtual bool takeResize() = 0;
  virtual bool takeContinued() = 0;
  virtual bool takeInterrupt() = 0;
  virtual bool takeStopRequest() = 0;
  // Puts the keyboard's terminal back into the mode the console reads it in, after a stop.
  // Raises RunSignal once a terminating signal has come: a run continued only to be ended
  // is not shown again.
  virtual void resumeTerminal() = 0;
  // Puts the terminal back as it was found (its modes, the scroll region, the cursor shown,
  // the cursor left where it stands) and stops the process as a shell job: with its whole
  // job, as the terminal's own suspend key would, or alone, as a stop signal sent to it
  // would. Returns once the process is continued, with takeContinued() true, so that the
  // terminal is taken again and the display shown afresh; where the process may not be
  // stopped (SIGTSTP ignored from the start) it only asks for that.
  virtual void suspend(bool wholeJob) = 0;
  // Puts the terminal back as it was found, for good, at the end of the run: its modes, the
  // scroll region, the cursor shown where it stands, then, when asked for, a line end, so
  // that the shell's next words start on a line of their own. Only the first call acts.
  virtual void restore(bool lineEnd) = 0;
};

}  // namespace kelpra
