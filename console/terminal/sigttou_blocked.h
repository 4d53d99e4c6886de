#pragma once

#include <signal.h>

namespace kelpra {

// SIGTTOU blocked for as long as the object lives. A process outside the terminal's
// foreground (a run in the background, or continued there after a stop) that sets the
// terminal's modes, or writes to it under "stty tostop", gets SIGTTOU, which stops it; with
// the signal blocked the call goes through instead. For putting the terminal back, which
// must never stop the process that does it.
class SigttouBlocked {
 public:
  SigttouBlocked() {
    sigset_t ttou;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    ::sigprocmask(SIG_BLOCK, &ttou, &before_);
  }
  SigttouBlocked(const SigttouBlocked&) = delete;
  SigttouBlocked& operator=(const SigttouBlocked&) = delete;
  ~SigttouBlocked() { ::sigprocmask(SIG_SETMASK, &before_, nullptr); }

 private:
  sigset_t before_;
};

}  // namespace kelpra
