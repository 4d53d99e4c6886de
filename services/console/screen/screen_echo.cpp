#include "services/console/screen/screen_echo.h"

#include <algorithm>

#include "services/console/screen/reply_layout.h"
#include "services/console/screen/terminal_sequences.h"

namespace kelpra {

namespace {

// The row of the cursor, counted with the scrolls.
std::uint64_t countedRow(const DisplayModel& display) {
  return display.scrolls() + static_cast<std::uint64_t>(display.row());
}

}  // namespace

ScreenEcho::ScreenEcho(DisplayModel& display, PromptStart start, std::string prompt,
                       CharacterSet charset)
    : display_(display),
      charset_(charset),
      prompt_(std::move(start)),
      promptText_(std::move(prompt)) {
  startReply();
}

void ScreenEcho::startReply() {
  replyRow_ = countedRow(display_);
  replyColumn_ = display_.column();
  const Row& row = display_.rowCells(display_.row());
  lead_ = Row(row.begin(), row.begin() + std::min(replyColumn_ - 1, display_.width()));
}

int ScreenEcho::screenRow(int layoutRow) const {
  return static_cast<int>(static_cast<std::int64_t>(replyRow_) -
                          static_cast<std::int64_t>(display_.scrolls())) +
         layoutRow;
}

int ScreenEcho::keptRow() const {
  const auto row =
      static_cast<std::int64_t>(prompt_.row) - static_cast<std::int64_t>(display_.scrolls());
  return static_cast<int>(std::max<std::int64_t>(row, 1));
}

void ScreenEcho::place(const EditedReply& editor, bool atEnd, std::string& out) {
  const std::string_view reply = editor.text;
  const ReplyLayout layout = layOutReply(reply, atEnd ? reply.size() : editor.position,
                                         replyColumn_, display_.width(), charset_);
  const int textRows = display_.textRows();
  // The text area scrolls up for the row of the edit position, and further while rows of the
  // reply are below it, as long as the reply's first row stays on the screen.
  const int lastRow = static_cast<int>(layout.rows.size()) - 1;
  const int scroll = std::max(screenRow(layout.cursorRow) - textRows,
                              std::min(screenRow(lastRow) - textRows, screenRow(0) - 1));
  if (scroll > 0) {
    display_.moveTo(textRows, 1, out);
    for (int i = 0; i < scroll; ++i) display_.lineEnd(out);
  }
  // Above it, scrolled away: the rows are shown again from that row on.
  if (const int above = 1 - screenRow(layout.cursorRow); above > 0) replyRow_ += above;
  for (int row = std::max(1, screenRow(0)); row <= textRows; ++row) {
    const int layoutRow = row - screenRow(0);
    Row cells = layoutRow < static_cast<int>(layout.rows.size()) ? layout.rows[layoutRow]
                                                                 : Row(display_.width());
    if (layoutRow == 0) std::copy(lead_.begin(), lead_.end(), cells.begin());
    display_.drawRow(row, cells, out);
  }
  display_.moveTo(screenRow(layout.cursorRow), layout.cursorColumn, out);
}

void ScreenEcho::show(const EditedReply& editor, std::string& out) {
  sequences::hideCursor(out);
  place(editor, false, out);
  sequences::showCursor(out);
}

void ScreenEcho::finish(const EditedReply& editor, std::string& out) {
  sequences::hideCursor(out);
  place(editor, true, out);
  const ReplyLayout layout =
      layOutReply(editor.text, editor.text.size(), replyColumn_, display_.width(), charset_);
  // When the last row is full the cursor already stands on the row below it.
  if (layout.cursorRow == layout.lastRow) {
    display_.moveTo(screenRow(layout.lastRow), 1, out);
    display_.lineEnd(out);
  }
}

void ScreenEcho::leave(const EditedReply& editor, std::string& out) {
  sequences::hideCursor(out);
  place(editor, true, out);
}

void ScreenEcho::showAfresh(const EditedReply& editor, std::string& out) {
  // The prompt is laid out again at the display's width, from its first row (or the top
  // row, when it has scrolled away); the model then shows everything at once.
  std::string unseen;
  const int top = keptRow();
  for (int row = top; row <= display_.textRows(); ++row) {
    display_.drawRow(row, Row(display_.width()), unseen);
  }
  display_.drawRow(top, fitted(prompt_.before, display_.width()), unseen);
  prompt_.row = display_.scrolls() + static_cast<std::uint64_t>(top);
  display_.moveTo(top, std::min(prompt_.column, display_.width() + 1), unseen);
  display_.write(promptText_, unseen);
  startReply();
  place(editor, false, unseen);
  sequences::hideCursor(out);
  display_.repaint(out);
  sequences::showCursor(out);
}

}  // namespace kelpra
