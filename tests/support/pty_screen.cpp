/*
 * Runs a program on a pseudo-terminal and lets a test type keys, wait for conditions and look at
 * the screen. The constructor sets up the terminal and the emulator before it forks, so nothing
 * the program writes is missed. All output passes through feed, which keeps the raw bytes in
 * written_ and hands the same bytes to libvterm; the screen therefore advances only while some
 * wait is reading. Whether the program is ready for a key is read from /proc, not guessed from its
 * output. Its end is collected once, by waitForExit or waitForState, and kept in endStatus_.
 */
#include "tests/support/pty_screen.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tests/support/dialogue_texts.h"

namespace kelpra::test {

namespace {}  // namespace

// `user` is the PtyScreen given to vterm_screen_set_callbacks; the return value 1 tells libvterm
// that the event was handled.
int PtyScreen::onBell(void* user) {
  ++static_cast<PtyScreen*>(user)->bells_;
  return 1;
}

int PtyScreen::onProperty(int property, void* value, void* user) {
  if (property == VTERM_PROP_CURSORVISIBLE) {
    static_cast<PtyScreen*>(user)->cursorVisible_ = static_cast<VTermValue*>(value)->boolean != 0;
  }
  // The title is copied into the string that drain compares with its mark.
  if (property == VTERM_PROP_TITLE) {
    static_cast<PtyScreen*>(user)->title_ = static_cast<VTermValue*>(value)->string;
  }
  return 1;
}

PtyScreen::PtyScreen(const std::string& program, const std::string& directory,
                     const PtyOptions& options)
    : rows_(options.rows), columns_(options.columns) {
  const Redirection& redirection = options.redirection;
  // The size is set as the terminal is opened, so the program finds it at its first query.
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows_);
  size.ws_col = static_cast<unsigned short>(columns_);
  if (::openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
    throw std::runtime_error("openpty failed");
  }
  ::tcgetattr(slave_, &before_);
  // Written before the fork, these keys are handled under the settings just saved in before_,
  // whatever the program sets later.
  type(options.typedAhead);

  vterm_ = vterm_new(rows_, columns_);
  vterm_set_utf8(vterm_, 1);
  screen_ = vterm_obtain_screen(vterm_);
  // libvterm keeps the pointer to this table, so it must outlive the screen. One static table
  // serves every PtyScreen, because the user pointer tells them apart.
  static VTermScreenCallbacks callbacks{};
  callbacks.bell = &PtyScreen::onBell;
  callbacks.settermprop = [](VTermProp property, VTermValue* value, void* user) {
    return onProperty(property, value, user);
  };
  vterm_screen_set_callbacks(screen_, &callbacks, this);
  vterm_screen_reset(screen_, 1);

  std::vector<std::string> words = {program};
  words.insert(words.end(), options.arguments.begin(), options.arguments.end());
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  child_ = ::fork();
  if (child_ < 0) throw std::runtime_error("fork failed");
  // setsid makes the child a session leader without a terminal, which TIOCSCTTY requires. The
  // parent keeps its own slave_ open, so the terminal stays usable after the program ends, for the
  // last output, print and settings.
  if (child_ == 0) {
    ::setsid();
    ::ioctl(slave_, TIOCSCTTY, 0);
    ::dup2(slave_, STDIN_FILENO);
    ::dup2(slave_, STDOUT_FILENO);
    ::dup2(slave_, STDERR_FILENO);
    ::close(master_);
    // A slave_ of 0, 1 or 2 is itself one of the standard channels just set up, and closing it
    // would take that channel away.
    if (slave_ > STDERR_FILENO) ::close(slave_);
    // Redirections replace the channels only after the terminal has become the controlling one, so
    // it stays so even with both channels on files. The exit statuses 124 to 127 tell which step
    // of the start failed.
    if (!redirection.input.empty()) {
      const int in = ::open(redirection.input.c_str(), O_RDONLY);
      if (in < 0) ::_exit(125);
      ::dup2(in, STDIN_FILENO);
      ::close(in);
    }
    if (!redirection.output.empty()) {
      const int out = ::open(redirection.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (out < 0) ::_exit(125);
      ::dup2(out, STDOUT_FILENO);
      ::close(out);
    }
    if (options.term.empty()) {
      ::unsetenv("TERM");
    } else {
      ::setenv("TERM", options.term.c_str(), 1);
    }
    if (options.addressSpaceKiB > 0) {
      // For example, 65536 KiB give 67108864 bytes. The limit stays in force across execv.
      const rlim_t bytes = static_cast<rlim_t>(options.addressSpaceKiB) * 1024;
      const rlimit limit{bytes, bytes};
      if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(124);
    }
    ::setenv("LANG", "C.UTF-8", 1);
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_CTYPE");
    // LC_ALL and LC_CTYPE are unset above because either would override LANG. The change of
    // directory follows the redirections, so their relative paths start from the test's directory,
    // while a relative program path starts from the new one.
    if (::chdir(directory.c_str()) != 0) ::_exit(126);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
}

PtyScreen::~PtyScreen() {
  // Once a wait has collected the child, its process id may belong to another process, so it is
  // signalled only while no end is known. SIGKILL also ends a stopped child.
  if (!ended_ && !endStatus_ && child_ > 0) {
    ::kill(child_, SIGKILL);
    ::waitpid(child_, nullptr, 0);
  }
  ::close(master_);
  ::close(slave_);
  vterm_free(vterm_);
}

void PtyScreen::type(std::string_view bytes) {
  // A write may take only part of the bytes; the rest is sent in the next round. An interrupted
  // write is repeated, and any other error drops what is left without a report.
  while (!bytes.empty()) {
    const ssize_t put = ::write(master_, bytes.data(), bytes.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      return;
    }
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
}

// One poll and at most one read of 4096 bytes. The caller is not told whether anything came, so it
// has to test its own condition again.
void PtyScreen::feed(int milliseconds) {
  pollfd output{master_, POLLIN, 0};
  if (::poll(&output, 1, milliseconds) <= 0) return;
  char buffer[4096];
  const ssize_t got = ::read(master_, buffer, sizeof buffer);
  if (got <= 0) return;
  written_.append(buffer, static_cast<std::size_t>(got));
  vterm_input_write(vterm_, buffer, static_cast<std::size_t>(got));
}

bool PtyScreen::waitUntil(const std::function<bool()>& condition, int milliseconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  // The condition is tested before any reading, and once more after the last read. The short feed
  // lets conditions that do not depend on output, such as the state of the process, be noticed
  // too.
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    feed(20);
  }
  return true;
}

bool PtyScreen::waitForText(std::string_view text, int milliseconds) {
  return waitUntil(
      [&] {
        for (int r = 1; r <= rows_; ++r) {
          // row drops trailing blanks, so they are put back for texts that end in one: "Name? " is
          // found in a row read as "Name?". A text that wraps onto a second row is not found.
          if ((row(r) + std::string(columns_, ' ')).find(text) != std::string::npos) return true;
        }
        return false;
      },
      milliseconds);
}

bool PtyScreen::drain() {
  // Written behind everything before it, the mark comes through the emulator after all of it.
  const std::string title = "kelpra-test-drain-" + std::to_string(++drains_);
  // The sequence sets the window title, which leaves the screen's cells alone. The count makes
  // each title new, so the mark of an earlier drain cannot pass for this one.
  const std::string mark = "\033]2;" + title + "\007";
  const std::size_t from = written_.size();
  // A descriptor of its own that does not wait: while the terminal has no room for the mark,
  // the output before it is read, which makes the room.
  char name[64];
  if (::ptsname_r(master_, name, sizeof name) != 0) return false;
  const int writer = ::open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK);
  if (writer < 0) return false;
  std::string_view left = mark;
  const bool drained = waitUntil([&] {
    // `left` keeps what is still to be written from one call to the next. A full terminal makes
    // the write fail, and the false returned sends waitUntil to read some output before the next
    // try.
    while (!left.empty()) {
      const ssize_t put = ::write(writer, left.data(), left.size());
      if (put <= 0) return false;
      left.remove_prefix(static_cast<std::size_t>(put));
    }
    return title_ == title;
  });
  ::close(writer);
  // The mark is none of the program's output.
  const std::size_t at = written_.find(mark, from);
  if (at != std::string::npos) written_.erase(at, mark.size());
  return drained;
}

bool PtyScreen::waitForKeyRead(pid_t process, int milliseconds) {
  const pid_t watched = process > 0 ? process : child_;
  // Output is read during the wait, so a program blocked on a full terminal can go on to its key
  // wait.
  return waitUntil([&] { return waitsForInput(watched); }, milliseconds);
}

// Runs for the whole time even when the output stops early, which suits checks that nothing more
// appears.
void PtyScreen::settle(int milliseconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (std::chrono::steady_clock::now() < deadline) feed(10);
}

namespace {

// The UTF-8 encoding of a code point that the emulator read back; the screen's reader keeps
// an encoder of its own, so that it needs nothing of the program it watches.
void appendEncoded(std::string& out, char32_t codePoint) {
  if (codePoint < 0x80) {
    out += static_cast<char>(codePoint);
  } else if (codePoint < 0x800) {
    out += static_cast<char>(0xC0 | (codePoint >> 6));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else if (codePoint < 0x10000) {
    // U+20AC, for instance, becomes E2 82 AC: 2 from the top bits, then 0x02 and 0x2C from the two
    // groups of six.
    out += static_cast<char>(0xE0 | (codePoint >> 12));
    out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (codePoint >> 18));
    out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  }
}

}  // namespace

std::string PtyScreen::row(int row) const {
  std::string text;
  for (int column = 0; column < columns_; ++column) {
    VTermScreenCell cell;
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column}, &cell);
    // The right half of a wide character holds nothing of its own.
    if (cell.chars[0] == static_cast<std::uint32_t>(-1)) continue;
    // A cell never written holds no character and counts as a blank; the loop below then adds
    // nothing.
    if (cell.chars[0] == 0) text += ' ';
    // A character with the characters of width 0 that joined it.
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
      appendEncoded(text, static_cast<char32_t>(cell.chars[i]));
    }
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::pair<int, int> PtyScreen::cursor() const {
  VTermPos position;
  // libvterm counts from 0, so its top left cell (0, 0) is given as (1, 1).
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &position);
  return {position.row + 1, position.col + 1};
}

int PtyScreen::waitForExit(int milliseconds) {
  // An end already collected, here or in waitForState, skips the loop, as waitpid could not report
  // it twice.
  int status = endStatus_.value_or(0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (!endStatus_) {
    // Reading goes on while waiting, since a program blocked on a full terminal would never end.
    feed(10);
    const pid_t done = ::waitpid(child_, &status, WNOHANG);
    if (done == child_) break;
    if (std::chrono::steady_clock::now() >= deadline) return -1;
  }
  endStatus_ = status;
  ended_ = true;
  // Output written just before the end may still lie in the terminal, and drain fetches it before
  // the test looks at the screen.
  drain();
  if (WIFSIGNALED(status)) {
    endSignal_ = WTERMSIG(status);
    return -1;
  }
  return WEXITSTATUS(status);
}

SystemCall systemCallOf(pid_t pid) {
  SystemCall call;
  std::ifstream file("/proc/" + std::to_string(pid) + "/syscall");
  std::string text;
  // With no line to read, the default number -2 stands.
  if (!std::getline(file, text)) return call;
  std::istringstream fields(text);
  std::string first;
  fields >> first;
  if (first == "running") {
    call.number = -1;
    return call;
  }
  call.number = std::strtol(first.c_str(), nullptr, 10);
  // The fields are hexadecimal with a 0x prefix, which strtoul accepts for base 16. The stack
  // pointer and program counter follow the six arguments and are kept as well.
  for (std::string argument; fields >> argument;) {
    call.arguments.push_back(std::strtoul(argument.c_str(), nullptr, 16));
  }
  return call;
}

// A pause or a wait for the rest of a sequence passes a timeout, so its pointer is not null and it
// does not count. The negative numbers for a running or unseen process never match either.
bool waitsForInput(pid_t pid) {
  const SystemCall call = systemCallOf(pid);
  // pselect6(nfds, readfds, writefds, exceptfds, timeout, sigmask): no timeout.
  return call.number == SYS_pselect6 && call.arguments.size() >= 5 && call.arguments[4] == 0;
}

void PtyScreen::sendSignal(int signal) {
  ::kill(child_, signal);
}

bool PtyScreen::waitForState(int option, bool (*reached)(int), bool endCounts, int milliseconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (!endStatus_ && std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    // WNOHANG keeps the wait from blocking, so the deadline holds; `option` adds the stops or
    // continuations that waitpid would otherwise leave out.
    if (::waitpid(child_, &status, WNOHANG | option) == child_) {
      // The end may come before the state is seen (a run continued that ends at once): it is
      // kept for waitForExit, which cannot wait for it again.
      if (WIFEXITED(status) || WIFSIGNALED(status)) {
        endStatus_ = status;
        break;
      }
      if (reached(status)) return true;
    }
    ::usleep(2000);
  }
  return endStatus_ && endCounts;
}

// An end does not count here, since a program that has ended cannot be stopped.
bool PtyScreen::stop(int milliseconds) {
  ::kill(child_, SIGSTOP);
  return waitForState(
      WUNTRACED, [](int status) { return WIFSTOPPED(status); }, false, milliseconds);
}

// An end counts here, since the program may run to its end before the continuation is seen.
bool PtyScreen::resume(int milliseconds) {
  ::kill(child_, SIGCONT);
  return waitForState(
      WCONTINUED, [](int status) { return WIFCONTINUED(status); }, true, milliseconds);
}

// Setting the size on the terminal sends SIGWINCH to its foreground processes. The emulator
// follows at once, so output still unread at this point is laid out at the new size.
void PtyScreen::resize(int rows, int columns) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  ::ioctl(master_, TIOCSWINSZ, &size);
  rows_ = rows;
  columns_ = columns;
  vterm_set_size(vterm_, rows, columns);
}

// The text takes the same way as the program's output: it shows in row and written only after a
// later wait has read it.
void PtyScreen::print(std::string_view text) {
  while (!text.empty()) {
    const ssize_t put = ::write(slave_, text.data(), text.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      return;
    }
    text.remove_prefix(static_cast<std::size_t>(put));
  }
}

// TCSANOW applies the settings at once and leaves unread keys in place.
void PtyScreen::setSettings(const termios& settings) {
  ::tcsetattr(slave_, TCSANOW, &settings);
}

int PtyScreen::unread() const {
  int count = 0;
  ::ioctl(slave_, FIONREAD, &count);
  return count;
}

termios PtyScreen::settings() const {
  termios now{};
  ::tcgetattr(slave_, &now);
  return now;
}

std::string describe(const PtyScreen& screen) {
  std::ostringstream text;
  for (int row = 1; row <= screen.rows(); ++row) text << row << "|" << screen.row(row) << "|\n";
  text << "cursor " << screen.cursor().first << "," << screen.cursor().second
       << (screen.cursorVisible() ? " shown" : " hidden");
  // Where the program is: the system call it waits in, with its arguments.
  const SystemCall call = systemCallOf(screen.pid());
  text << "; the program ";
  if (call.number == -2) {
    text << "is gone or cannot be seen";
  } else if (call.number == -1) {
    text << "runs";
  } else {
    // std::hex comes after the number, so the call is shown in decimal and its arguments in
    // hexadecimal.
    text << "waits in system call " << call.number << std::hex;
    for (const unsigned long argument : call.arguments) text << " 0x" << argument;
  }
  return text.str();
}

// The fields are compared one by one because a comparison of the whole structures would also take
// in padding.
bool sameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

bool hasWrittenText(const PtyScreen& screen, std::string_view text) {
  // The characters written, without the escape sequences and the line ends between them.
  std::string plain;
  const std::string& written = screen.written();
  // Line ends are dropped, not turned into blanks: "\x1b[31mBad\r\nkey" becomes "Badkey", so a
  // word broken by wrapping is still found.
  for (std::size_t at = 0; at < written.size(); ++at) {
    const char c = written[at];
    if (c == '\x1b') {
      if (at + 1 < written.size() && written[at + 1] == '[') {
        // Steps past the '[' first, as it lies in the range of final bytes itself and would end
        // the scan at once. The loop's own step then passes the final byte.
        at += 2;
        while (at < written.size() && !(written[at] >= 0x40 && written[at] <= 0x7e)) ++at;
      } else {
        ++at;
      }
      continue;
    }
    if (c == '\r' || c == '\n' || c == '\a' || c == '\b') continue;
    plain += c;
  }
  return plain.find(text) != std::string::npos;
}

// The search covers everything written so far, so a key wait that has scrolled away counts too. If
// either wait fails, no key is typed and -1 is returned, the value waitForExit gives for a signal
// or a timeout.
int answerKeyWait(PtyScreen& screen) {
  // A wait for a key seen before the key wait is shown could be the question's: a key typed
  // then would be dropped by the key wait.
  if (!screen.waitUntil([&] { return hasWrittenText(screen, kKeyWait); }) ||
      !screen.waitForKeyRead()) {
    return -1;
  }
  screen.type(" ");
  return screen.waitForExit();
}

}  // namespace kelpra::test
