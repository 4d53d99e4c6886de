#pragma once

#include <signal.h>
#include <termios.h>

#include <string_view>
#include <vector>

namespace kelpra {

// The run's own signal handling for as long as the object lives. A closed pipe and Ctrl-Z do
// nothing and a full file-size limit makes writes fail instead of killing. The terminating
// signals (SIGTERM, SIGHUP, SIGQUIT), the interrupt (SIGINT), window changes and continues
// after a stop only set flags that the main flow reads. Every other signal whose default
// action ends the process, a crash included, first puts the terminal back as registered
// below, then ends the process by the same signal; one that something else already handles
// is left to it. A signal that would end the process but was ignored when the run started
// (nohup) stays ignored.
class SignalFlags {
 public:
  // Without a terminal in use there is nothing for a fatal signal to put back, and those
  // signals keep their own handling.
  explicit SignalFlags(bool terminalInUse);
  SignalFlags(const SignalFlags&) = delete;
  SignalFlags& operator=(const SignalFlags&) = delete;
  ~SignalFlags();

  // The terminating signal that has come, or 0.
  static int terminating();
  // Raises RunSignal once a terminating signal has come.
  static void raiseIfTerminating();
  // Each true once after the window's size changed, after a continue, after SIGINT.
  static bool takeResize();
  static bool takeContinued();
  static bool takeInterrupt();
  // True while a terminating signal has come or one of the three flags above is set.
  static bool wakePending();
  // The signals that end a wait for input. A wait blocks them while it looks at the flags
  // and lets them in only while it waits, so that none comes unseen between the two.
  static sigset_t wakingSignals();

  // What a fatal signal puts back before the process dies of it: the terminal's settings
  // (a descriptor of -1 for none), and the bytes that restore the display (none after
  // the descriptor -1). The bytes must stay valid while they are registered.
  static void rescueSettings(int fd, const termios& settings);
  static void rescueDisplay(int fd, std::string_view bytes);

 private:
  struct Saved {
    int signal;
    struct sigaction action;
  };
  // The handling found for each signal that the run replaced, put back at the end.
  std::vector<Saved> saved_;
  // Whether fatal signals are handled on a stack of their own.
  bool rescueStack_;
};

}  // namespace kelpra
