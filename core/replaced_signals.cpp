#include "core/replaced_signals.h"

namespace kelpra {

namespace {

bool ignored(const struct sigaction& action) {
  return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == SIG_IGN;
}

}  // namespace

struct sigaction flagAction(ReplacedSignals::Handler handler) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a waiting poll or read returns, so the main flow sees the flag.
  action.sa_flags = 0;
  return action;
}

bool ReplacedSignals::replace(int signal, const struct sigaction& action) {
  struct sigaction old {};
  if (::sigaction(signal, &action, &old) != 0) return false;
  saved_.push_back({signal, old});
  return true;
}

std::vector<int> ReplacedSignals::replaceUnlessIgnored(
    const std::vector<std::pair<int, Handler>>& signals) {
  // Blocked meanwhile: a signal that came while it was briefly handled is still pending, and
  // the return to SIG_IGN drops it.
  sigset_t blocked;
  sigset_t before;
  sigemptyset(&blocked);
  for (const auto& [signal, handler] : signals) sigaddset(&blocked, signal);
  ::sigprocmask(SIG_BLOCK, &blocked, &before);
  std::vector<int> replaced;
  for (const auto& [signal, handler] : signals) {
    const struct sigaction action = flagAction(handler);
    struct sigaction old {};
    if (::sigaction(signal, &action, &old) != 0) continue;
    if (ignored(old)) {
      ::sigaction(signal, &old, nullptr);
      continue;
    }
    saved_.push_back({signal, old});
    replaced.push_back(signal);
  }
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
  return replaced;
}

void ReplacedSignals::replaceUnlessHandled(int signal, const struct sigaction& action) {
  // The action goes in with one call and comes out again where something else handled the
  // signal: a signal in between is handled either way.
  struct sigaction old {};
  if (::sigaction(signal, &action, &old) != 0) return;
  const bool custom = (old.sa_flags & SA_SIGINFO) != 0 || old.sa_handler != SIG_DFL;
  if (!custom || ::sigaction(signal, &old, nullptr) != 0) saved_.push_back({signal, old});
}

void ReplacedSignals::restore() {
  // Putting back a handling that was read from the system cannot be refused.
  for (auto saved = saved_.rbegin(); saved != saved_.rend(); ++saved) {
    ::sigaction(saved->signal, &saved->action, nullptr);
  }
  saved_.clear();
}

}  // namespace kelpra
