#pragma once

#include <signal.h>

#include <utility>
#include <vector>

namespace kelpra {

// Signal handlings replaced for as long as the object lives: each is put back as it was
// found, at the latest when the object goes away.
class ReplacedSignals {
 public:
  using Handler = void (*)(int);

  ReplacedSignals() = default;
  ReplacedSignals(const ReplacedSignals&) = delete;
  ReplacedSignals& operator=(const ReplacedSignals&) = delete;
  ~ReplacedSignals() { restore(); }

  // Replaces the signal's handling by the action, whatever it was; false when the system
  // refused.
  bool replace(int signal, const struct sigaction& action);
  // Replaces each signal's handling by a flag action (see flagAction) for its handler, unless
  // it was ignored at the start (as nohup leaves SIGHUP), with no moment in which one that is
  // to stay ignored could reach its handler. Gives the signals replaced.
  std::vector<int> replaceUnlessIgnored(const std::vector<std::pair<int, Handler>>& signals);
  // Replaces the signal's handling by the action unless something else handles it with a
  // handler of its own, which is left to it.
  void replaceUnlessHandled(int signal, const struct sigaction& action);
  // Puts back every handling replaced so far, in the reverse order.
  void restore();

 private:
  struct Saved {
    int signal;
    struct sigaction action;
  };
  std::vector<Saved> saved_;
};

// The action that runs the handler (or ignores the signal, for SIG_IGN) without restarting
// the call it interrupts, so that a waiting call returns and the main flow sees the flag.
struct sigaction flagAction(ReplacedSignals::Handler handler);

}  // namespace kelpra
