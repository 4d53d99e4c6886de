#pragma once

#include <optional>
#include <string_view>

namespace kelpra {

// The display's size in columns and rows.
struct DisplaySize {
  int columns;
  int rows;
};

// The console's edges: the display, the standard output, the keyboard or redirected input.
// The posix implementation makes only system calls; tests put a script in its place.
class ConsoleIo {
 public:
  // What readByte gives when no byte came within the wait.
  static constexpr int kNoByte = -1;
  // What readByte gives when the input has run out (or its terminal hung up).
  static constexpr int kEndOfInput = -2;

  virtual ~ConsoleIo() = default;

  // The channels, decided once at start.
  virtual bool inputIsConsole() const = 0;
  virtual bool outputIsConsole() const = 0;
  // False when there is no terminal to show display-only output on.
  virtual bool hasDisplay() const = 0;
  // True when the display's character set is UTF-8.
  virtual bool utf8Display() const = 0;

  // Each write is complete before it returns; failures are not reported.
  virtual void writeDisplay(std::string_view bytes) = 0;
  virtual void writeOutput(std::string_view bytes) = 0;

  // The next input byte, kNoByte after waitMilliseconds without one (a negative wait waits
  // for ever), or kEndOfInput. Raises RunSignal once a terminating signal has come.
  virtual int readByte(int waitMilliseconds) = 0;
  // Drops the keys typed ahead and not yet read.
  virtual void discardTypedAhead() = 0;
  // A short pause that a terminating signal cuts off.
  virtual void pause(int milliseconds) = 0;

  // The display's size, nullopt when it cannot be asked.
  virtual std::optional<DisplaySize> displaySize() = 0;
  // True once after the display's size changed.
  virtual bool takeResize() = 0;
};

}  // namespace kelpra
