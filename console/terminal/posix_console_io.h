#pragma once

#include "console/terminal/console_io.h"
#include "console/terminal/raw_mode.h"
#include "console/terminal/signal_flags.h"
#include "core/terminating_signal.h"

namespace kelpra {

// The console on this system: the standard input and output, and as the display the
// standard output when it is a terminal, else the controlling terminal when the keyboard is
// read. With both channels redirected no terminal is touched. Raw mode for a keyboard
// terminal and the run's signal handling last as long as it does; everything it changed is
// put back when it goes away. A terminal whose TERM is unset, empty or "dumb" is a teletype: it
// cannot move its cursor. Putting the terminal back never stops the process, in the
// background either.
class PosixConsoleIo : public ConsoleIo {
 public:
  PosixConsoleIo();
  PosixConsoleIo(const PosixConsoleIo&) = delete;
  PosixConsoleIo& operator=(const PosixConsoleIo&) = delete;
  ~PosixConsoleIo() override { restore(false); }

  // The line end comes only while the run is in the terminal's foreground (in the background
  // the shell's own line stands there).
  void restore(bool lineEnd) override;

  bool inputIsConsole() const override { return inputIsConsole_; }
  bool outputIsConsole() const override { return outputIsConsole_; }
  bool hasDisplay() const override { return displayFd_ >= 0; }
  bool teletype() const override { return teletype_; }
  CharacterSet characterSet() const override;
  void writeDisplay(std::string_view bytes) override;
  void writeOutput(std::string_view bytes) override;
  int readByte(int waitMilliseconds) override;
  std::int64_t clockMilliseconds() override;
  void discardTypedAhead() override;
  void pause(int milliseconds) override;
  std::optional<DisplaySize> displaySize() override;
  bool takeResize() override { return SignalFlags::takeResize(); }
  bool takeContinued() override { return SignalFlags::takeContinued(); }
  bool takeInterrupt() override { return SignalFlags::takeInterrupt(); }
  bool takeStopRequest() override { return SignalFlags::takeStopRequest(); }
  void resumeTerminal() override;
  void suspend(bool wholeJob) override;

 private:
  // True when the next byte is there, so that reading it cannot wait: the input is a file,
  // or a pipe or socket that said how many bytes it holds. Such a read needs neither a signal
  // mask nor pselect; it still takes one byte at a time, so that no byte that a later process
  // shares is read ahead.
  bool byteIsThere();
  // Reads the byte that is there.
  int readThere();
  // readByte with the waking signals blocked except while it waits.
  int waitAndRead(int waitMilliseconds, const sigset_t& waitingMask);
  // The time left until the deadline on the clock, as pselect takes it.
  timespec timeLeft(std::int64_t deadline);
  // The bytes that give the display back: the scroll region reset, the cursor shown where it
  // stands, and perhaps a line end.
  void putBackDisplay(bool lineEnd);
  // True unless another process group holds the display's terminal.
  bool inForeground() const;

  // Decided before anything else is set up.
  bool inputIsConsole_;
  bool outputIsConsole_;
  SignalFlags signals_;
  RawMode raw_;
  // The input is a file, which never makes a read wait.
  bool inputNeverWaits_;
  // The input is neither a file nor a terminal (a pipe, a FIFO, a socket), which can tell
  // how many bytes it holds; and that many bytes still to read without a wait.
  bool inputCounts_;
  int bytesThere_ = 0;
  int displayFd_ = -1;
  bool ownDisplayFd_ = false;
  bool displayUsed_ = false;
  bool utf8_ = false;
  bool teletype_ = false;
  bool restored_ = false;
};

}  // namespace kelpra
