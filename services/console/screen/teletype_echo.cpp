/*
 * Updates the line by comparing the wanted reply with shown_ and writing again from the first
 * character that differs. The cursor goes left by backspaces and right by writing the characters
 * under it once more. This works only while shown_ and cursor_ match what is on the line, so show
 * and toEnd bring them up to date after writing.
 */
#include "services/console/screen/teletype_echo.h"

namespace kelpra {

TeletypeEcho::TeletypeEcho(DisplayModel& display, std::string prompt, CharacterSet charset)
    : display_(display), charset_(charset), prompt_(std::move(prompt)) {}

void TeletypeEcho::write(std::string_view text, std::string& out) {
  const CharacterSet& charset = charset_;
  for (std::size_t at = 0; at < text.size();) {
    const TextUnit unit = charset.unitAt(text, at);
    display_.put(text.substr(at, unit.size), unit.columns, out);
    at += unit.size;
  }
}

void TeletypeEcho::show(const EditedReply& editor, std::string& out) {
  const CharacterSet& charset = charset_;
  const std::string_view reply = editor.text;
  // The first character that differs between the line and the reply.
  std::size_t same = 0;
  while (same < shown_.size() && same < reply.size()) {
    const std::size_t size = charset.unitAt(shown_, same).size;
    // Whole units are compared, so a character of several bytes is not split.
    if (charset.unitAt(reply, same).size != size || shown_.compare(same, size, reply, same, size)) {
      break;
    }
    same += size;
  }
  const std::string_view line = shown_;
  if (cursor_ > same) {
    display_.backspace(charset.columns(line.substr(same, cursor_ - same)), out);
  } else {
    write(line.substr(cursor_, same - cursor_), out);
  }
  write(std::string_view(reply).substr(same), out);
  // Counted in columns, not bytes. Deleting the c of "abcd" writes "d", which leaves 1 column
  // over: a blank covers the old d, a backspace undoes the blank, and another puts the cursor on
  // the new d.
  const int left =
      charset.columns(line.substr(same)) - charset.columns(std::string_view(reply).substr(same));
  if (left > 0) {
    write(std::string(static_cast<std::size_t>(left), ' '), out);
    display_.backspace(left, out);
  }
  display_.backspace(charset.columns(std::string_view(reply).substr(editor.position)), out);
  // This has to come last, because `line` is a view of shown_ and is used until here.
  shown_ = reply;
  cursor_ = editor.position;
}

void TeletypeEcho::toEnd(std::string& out) {
  write(std::string_view(shown_).substr(cursor_), out);
  cursor_ = shown_.size();
}

void TeletypeEcho::finish(const EditedReply& editor, std::string& out) {
  show(editor, out);
  toEnd(out);
  display_.lineEnd(out);
}

void TeletypeEcho::leave(const EditedReply& editor, std::string& out) {
  show(editor, out);
  toEnd(out);
}

void TeletypeEcho::showAfresh(const EditedReply& editor, std::string& out) {
  // Whatever came on the line meanwhile stays; the prompt and the reply start a new one.
  display_.lineEnd(out);
  display_.write(prompt_, out);
  // With nothing counted as shown, show writes the entire reply behind the prompt.
  shown_.clear();
  cursor_ = 0;
  show(editor, out);
}

}  // namespace kelpra
