#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "console/terminal/console_io.h"

namespace kelpra::test {

// The widths of characters on the test display: Latin, Greek and Cyrillic letters and the
// heart U+2764 take one column, CJK ideographs and Hangul two, the combining diacritical
// marks and the variation selectors none (they join the character before them); every
// other character above ASCII counts as one the display cannot show. The terminal emulator
// of the tests gives these the same widths. As the C library does, the format characters
// U+200B to U+200F, U+2060 to U+2064 and U+FEFF get a width of 0 too.
inline int testCharacterWidth(char32_t codePoint) {
  if ((codePoint >= 0x300 && codePoint <= 0x36F) || (codePoint >= 0xFE00 && codePoint <= 0xFE0F) ||
      (codePoint >= 0x200B && codePoint <= 0x200F) ||
      (codePoint >= 0x2060 && codePoint <= 0x2064) || codePoint == 0xFEFF) {
    return 0;
  }
  if ((codePoint >= 0xA0 && codePoint <= 0x2FF && codePoint != 0xAD) ||
      (codePoint >= 0x370 && codePoint <= 0x482) || codePoint == 0x2764) {
    return 1;
  }
  if ((codePoint >= 0x4E00 && codePoint <= 0x9FFF) ||
      (codePoint >= 0xAC00 && codePoint <= 0xD7A3)) {
    return 2;
  }
  return -1;
}

// What happens to the console while it waits, before the input byte with a given index.
// Time passes only at events, on the console's clock: the input's bytes are there at once.
struct ConsoleEvent {
  enum class Kind {
    // The display takes the size.
    Resize,
    // The process was stopped and is continued.
    Continue,
    // The interrupt key came as a signal.
    Interrupt,
    // A stop was asked for from outside (SIGTSTP).
    Stop,
    // Only time passes: the next byte comes after it (a wait that runs out first gets none).
    Silence,
  };
  // A Silence without a time of its own lasts longer than any short wait.
  static constexpr int kLongSilence = 1000;

  Kind kind;
  DisplaySize size{};
  // The milliseconds that pass before the event.
  int after = 0;
};

// Console edges for tests: the input is a fixed string of bytes, display and output are
// collected, and the channels are whatever the test says.
class ScriptedConsoleIo : public ConsoleIo {
 public:
  ScriptedConsoleIo(bool inputIsConsole, bool outputIsConsole, bool hasDisplay, std::string input,
                    DisplaySize size = {80, 24})
      : inputIsConsole_(inputIsConsole),
        outputIsConsole_(outputIsConsole),
        hasDisplay_(hasDisplay),
        input_(std::move(input)),
        size_(size) {}

  // Makes the event happen before the input byte with the index is read.
  void at(std::size_t index, ConsoleEvent event) { events_.emplace(index, event); }
  // The interrupt key comes as a signal now, while nothing is read.
  void interruptNow() { interrupted_ = true; }

  bool inputIsConsole() const override { return inputIsConsole_; }
  bool outputIsConsole() const override { return outputIsConsole_; }
  bool hasDisplay() const override { return hasDisplay_; }
  bool teletype() const override { return teletypeDisplay; }
  CharacterSet characterSet() const override { return CharacterSet(utf8, testCharacterWidth); }
  void writeDisplay(std::string_view bytes) override {
    if (outputIsConsole_) output.append(bytes);
    display.append(bytes);
  }
  void writeOutput(std::string_view bytes) override { output.append(bytes); }
  int readByte(int waitMilliseconds) override {
    if (beforeRead) beforeRead();
    waits.push_back(waitMilliseconds);
    while (true) {
      const auto event = events_.find(next_);
      if (event == events_.end()) break;
      int& after = event->second.after;
      if (event->second.kind == ConsoleEvent::Kind::Silence && after == 0) {
        after = ConsoleEvent::kLongSilence;
      }
      if (waitMilliseconds >= 0 && after > waitMilliseconds) {
        // The wait runs out before the event.
        clock += waitMilliseconds;
        after -= waitMilliseconds;
        return kNoByte;
      }
      clock += after;
      const ConsoleEvent happening = event->second;
      events_.erase(event);
      switch (happening.kind) {
        case ConsoleEvent::Kind::Resize:
          size_ = happening.size;
          resized_ = true;
          resizes.push_back({display.size(), size_});
          return kWoken;
        case ConsoleEvent::Kind::Continue:
          continued_ = true;
          return kWoken;
        case ConsoleEvent::Kind::Interrupt:
          interrupted_ = true;
          return kWoken;
        case ConsoleEvent::Kind::Stop:
          stopRequested_ = true;
          return kWoken;
        case ConsoleEvent::Kind::Silence:
          break;
      }
    }
    if (next_ == input_.size()) return kEndOfInput;
    return static_cast<unsigned char>(input_[next_++]);
  }
  std::int64_t clockMilliseconds() override { return clock; }
  // Drops the bytes that are there now: those before the next event.
  void discardTypedAhead() override {
    ++discards;
    const auto event = events_.lower_bound(next_);
    next_ = event == events_.end() ? input_.size() : std::max(next_, event->first);
    next_ = std::min(next_, input_.size());
  }
  // The input bytes not yet read nor dropped.
  std::size_t unread() const { return input_.size() - next_; }
  void pause(int) override {}
  std::optional<DisplaySize> displaySize() override {
    if (!hasDisplay_) return std::nullopt;
    return size_;
  }
  bool takeResize() override { return std::exchange(resized_, false); }
  bool takeContinued() override { return std::exchange(continued_, false); }
  bool takeInterrupt() override { return std::exchange(interrupted_, false); }
  bool takeStopRequest() override { return std::exchange(stopRequested_, false); }
  void resumeTerminal() override { ++resumes; }
  // Stopped and continued at once, as after `fg`.
  void suspend(bool wholeJob) override {
    if (onSuspend) onSuspend();
    suspends.push_back({display.size(), wholeJob});
    continued_ = true;
  }
  void restore(bool lineEnd) override {
    if (restores++ == 0) restoredWithLineEnd = lineEnd;
  }

  // Whether the display is a teletype, and whether it takes UTF-8.
  bool teletypeDisplay = false;
  bool utf8 = true;
  // Called whenever the console waits for a byte, and when it suspends the run.
  std::function<void()> beforeRead;
  std::function<void()> onSuspend;

  // Everything sent to the display.
  std::string display;
  // Everything sent to the standard output, the display included when it is the console.
  std::string output;
  int discards = 0;
  // The console's clock, and every wait that it asked for, in milliseconds.
  std::int64_t clock = 0;
  std::vector<int> waits;
  int resumes = 0;
  // How often the terminal was put back, and whether the first time ended the line.
  int restores = 0;
  bool restoredWithLineEnd = false;
  // Where in the display's bytes each new size came, and the size.
  std::vector<std::pair<std::size_t, DisplaySize>> resizes;
  // Where in the display's bytes each suspend came, and whether it stopped the whole job.
  std::vector<std::pair<std::size_t, bool>> suspends;

 private:
  bool inputIsConsole_;
  bool outputIsConsole_;
  bool hasDisplay_;
  std::string input_;
  std::size_t next_ = 0;
  DisplaySize size_;
  std::multimap<std::size_t, ConsoleEvent> events_;
  bool resized_ = false;
  bool continued_ = false;
  bool interrupted_ = false;
  bool stopRequested_ = false;
};

}  // namespace kelpra::test
