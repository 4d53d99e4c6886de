#pragma once

#include <string>

#include "services/console/console_io.h"

namespace kelpra::test {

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

  bool inputIsConsole() const override { return inputIsConsole_; }
  bool outputIsConsole() const override { return outputIsConsole_; }
  bool hasDisplay() const override { return hasDisplay_; }
  bool utf8Display() const override { return true; }
  void writeDisplay(std::string_view bytes) override {
    if (outputIsConsole_) output.append(bytes);
    display.append(bytes);
  }
  void writeOutput(std::string_view bytes) override { output.append(bytes); }
  int readByte(int) override {
    if (next_ == input_.size()) return kEndOfInput;
    return static_cast<unsigned char>(input_[next_++]);
  }
  void discardTypedAhead() override { ++discards; }
  void pause(int) override {}
  std::optional<DisplaySize> displaySize() override {
    if (!hasDisplay_) return std::nullopt;
    return size_;
  }
  bool takeResize() override { return false; }

  // Everything sent to the display.
  std::string display;
  // Everything sent to the standard output, the display included when it is the console.
  std::string output;
  int discards = 0;

 private:
  bool inputIsConsole_;
  bool outputIsConsole_;
  bool hasDisplay_;
  std::string input_;
  std::size_t next_ = 0;
  DisplaySize size_;
};

}  // namespace kelpra::test
