#include "console/screen/teletype_display.h"

#include <algorithm>

namespace kelpra {

TeletypeDisplay::TeletypeDisplay(int width, CharacterSet charset)
    : width_(std::max(width, 1)), charset_(charset) {}

void TeletypeDisplay::clear(std::string&) {
  column_ = 1;
}

void TeletypeDisplay::writeCharacter(std::string_view bytes, int columns, std::string& out) {
  charset_.appendGlyph(out, bytes);
  column_ += columns;
}

void TeletypeDisplay::lineEnd(std::string& out) {
  column_ = 1;
  out += "\r\n";
}

void TeletypeDisplay::backspace(int columns, std::string& out) {
  out.append(static_cast<std::size_t>(columns), '\b');
  column_ -= columns;
}

void TeletypeDisplay::beginReply(std::string_view question) {
  question_ = question;
  shown_.clear();
  shownPosition_ = 0;
}

void TeletypeDisplay::showReply(const EditedReply& reply, std::string& out) {
  const std::string_view shown = shown_;
  const std::string_view now = reply.text;
  // The first character that differs between the line and the reply.
  std::size_t same = 0;
  while (same < shown.size() && same < now.size()) {
    const std::size_t size = charset_.unitAt(shown, same).size;
    if (charset_.unitAt(now, same).size != size ||
        shown.substr(same, size) != now.substr(same, size)) {
      break;
    }
    same += size;
  }
  // Back to it, or forward by writing again what the line already shows; then the rest of
  // the reply, blanks over what is left over, and back to the edit position.
  const std::size_t cursor = charset_.unitStart(shown, shownPosition_);
  std::string text;
  if (cursor > same) {
    backspace(charset_.columns(shown.substr(same, cursor - same)), out);
  } else {
    text = shown.substr(cursor, same - cursor);
  }
  text += now.substr(same);
  const int blanks =
      std::max(0, charset_.columns(shown.substr(same)) - charset_.columns(now.substr(same)));
  write(text, out);
  write(std::string(static_cast<std::size_t>(blanks), ' '), out);
  backspace(blanks + charset_.columns(now.substr(charset_.unitStart(now, reply.position))), out);
  shown_ = now;
  shownPosition_ = reply.position;
}

void TeletypeDisplay::showWholeReply(std::string_view reply, std::string& out) {
  showReply({reply, reply.size()}, out);
}

void TeletypeDisplay::showAfresh(std::optional<DisplaySize> size, bool continued,
                                 std::optional<EditedReply> editing, std::string& out) {
  TeletypeDisplay next = *this;
  if (size) next.width_ = std::max(size->columns, 1);
  if (continued && editing) {
    // Whatever came on the line meanwhile stays; the question and the reply start a new one.
    next.lineEnd(out);
    next.write(next.question_, out);
    next.shown_.clear();
    next.shownPosition_ = 0;
    next.showReply(*editing, out);
  }
  *this = std::move(next);
}

}  // namespace kelpra
