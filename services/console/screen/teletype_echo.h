#pragma once

#include <string>

#include "services/console/screen/display_model.h"
#include "services/console/screen/reply_echo.h"

namespace kelpra {

// The echo on a teletype display, which cannot move its cursor: characters are echoed as typed,
// the cursor goes back with backspaces and a deleted character becomes a blank
// (backspace, blank, backspace). The reply stands on one line, which the terminal may wrap.
class TeletypeEcho : public ReplyEcho {
 public:
  // The prompt (the part of it that the display shows) has just been written. The reply is
  // shown in the characters that its editor edits.
  TeletypeEcho(DisplayModel& display, std::string prompt, CharacterSet charset);

  void show(const EditedReply& editor, std::string& out) override;
  void finish(const EditedReply& editor, std::string& out) override;
  void leave(const EditedReply& editor, std::string& out) override;
  void showAfresh(const EditedReply& editor, std::string& out) override;
  int keptRow() const override { return 1; }

 private:
  // Writes the units of a part of a text, each as the display shows it.
  void write(std::string_view text, std::string& out);
  // Moves the cursor to the end of what is shown.
  void toEnd(std::string& out);

  DisplayModel& display_;
  CharacterSet charset_;
  std::string prompt_;
  // The reply as the line shows it, and the byte of it where the cursor stands.
  std::string shown_;
  std::size_t cursor_ = 0;
};

}  // namespace kelpra
