#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kelpra {

// The reply being edited, as the echo shows it: its bytes and the edit position.
struct EditedReply {
  std::string_view text;
  std::size_t position;
};

// The reply on the display while it is typed. Each call appends the bytes for the display
// to `out` and keeps the display model in step.
class ReplyEcho {
 public:
  virtual ~ReplyEcho() = default;

  // Shows the reply as it is now, with the cursor shown on the edit position.
  virtual void show(const EditedReply& editor, std::string& out) = 0;
  // Enter: the whole reply is shown, then a line end below it; the cursor is hidden.
  virtual void finish(const EditedReply& editor, std::string& out) = 0;
  // Any other way out (the interrupt key, a failure): the whole reply is shown and the
  // cursor, hidden, stands right behind it.
  virtual void leave(const EditedReply& editor, std::string& out) = 0;
  // The screen was changed under the model (a new size, the process continued after a
  // stop): shows the display afresh with the prompt and the reply.
  virtual void showAfresh(const EditedReply& editor, std::string& out) = 0;
  // The row to keep on the screen when the display shrinks.
  virtual int keptRow() const = 0;
};

}  // namespace kelpra
