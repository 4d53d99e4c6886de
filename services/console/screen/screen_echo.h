#pragma once

#include <cstdint>
#include <string>

#include "services/console/screen/display_model.h"
#include "services/console/screen/reply_echo.h"
#include "services/console/text/cells.h"

namespace kelpra {

// Where a prompt began on the display, before it was written.
struct PromptStart {
  // The row, counted with the scrolls of the text area so that it can be followed upwards.
  std::uint64_t row;
  int column;
  // What the row held before the column.
  Row before;
};

// The echo on a display that moves its cursor. The reply is laid out from the cell behind
// the prompt and redrawn row by row where it differs from what the display model holds. The
// row of the edit position is always on the screen: the text area scrolls up for it, and a
// reply taller than the text area is shown from the row of the edit position when that row
// has scrolled away.
class ScreenEcho : public ReplyEcho {
 public:
  // The prompt (the part of it that the display shows) has just been written from `start`.
  // The reply is shown in the characters that its editor edits.
  ScreenEcho(DisplayModel& display, PromptStart start, std::string prompt, CharacterSet charset);

  void show(const EditedReply& editor, std::string& out) override;
  void finish(const EditedReply& editor, std::string& out) override;
  void leave(const EditedReply& editor, std::string& out) override;
  void showAfresh(const EditedReply& editor, std::string& out) override;
  int keptRow() const override;

 private:
  // Notes where the reply begins: the cursor's cell after the prompt.
  void startReply();
  // The screen row of the reply's first row (below 1 when it has scrolled away).
  int screenRow(int layoutRow) const;
  // Draws the layout with the row of the edit position on the screen; the cursor ends on the
  // edit position.
  void place(const EditedReply& editor, bool atEnd, std::string& out);

  DisplayModel& display_;
  CharacterSet charset_;
  PromptStart prompt_;
  std::string promptText_;
  // The reply's first row (counted with the scrolls), its start column and what that row
  // holds before it.
  std::uint64_t replyRow_ = 0;
  int replyColumn_ = 1;
  Row lead_;
};

}  // namespace kelpra
