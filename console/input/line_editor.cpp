#include "console/input/line_editor.h"

namespace kelpra {

EditResult LineEditor::enter(const std::vector<std::string>& characters) {
  std::string reply = reply_;
  std::size_t position = position_;
  for (const std::string& character : characters) {
    // A character of width 0 joins the one before it: it overwrites nothing.
    if (insert_ || position == reply.size() || charset_.joinsBefore(character)) {
      reply.insert(position, character);
    } else {
      reply.replace(position, charset_.unitAt(reply, position).size, character);
    }
    position += character.size();
  }
  if (reply.size() > kMaxLength) return EditResult::Refused;
  reply_ = std::move(reply);
  position_ = position;
  settle();
  return EditResult::Changed;
}

void LineEditor::settle() {
  const std::size_t start = charset_.unitStart(reply_, position_);
  if (start != position_) position_ = start + unitSize(start);
}

EditResult LineEditor::apply(const Key& key) {
  switch (key.kind) {
    case KeyKind::Character:
      return enter({key.text});
    case KeyKind::Tab: {
      // To the next multiple of eight, counted in the columns that the reply shows.
      const int column = charset_.columns(std::string_view(reply_).substr(0, position_));
      return enter(std::vector<std::string>(static_cast<std::size_t>(8 - column % 8), " "));
    }
    case KeyKind::Enter:
      return EditResult::Done;
    case KeyKind::LineFeed:
      // The line feed of a CR LF pair, or one left behind by an earlier run, meets an empty
      // reply: it ends nothing.
      return reply_.empty() ? EditResult::Changed : EditResult::Done;
    case KeyKind::Suspend:
      // The console's business, not the reply's.
      return EditResult::Changed;
    case KeyKind::Break:
      position_ = reply_.size();
      return EditResult::Break;
    case KeyKind::Backspace:
      if (position_ > 0) {
        const std::size_t start = charset_.unitStart(reply_, position_ - 1);
        reply_.erase(start, position_ - start);
        position_ = start;
      } else if (!reply_.empty()) {
        reply_.erase(0, unitSize(0));
      }
      settle();
      return EditResult::Changed;
    case KeyKind::Delete:
      if (position_ < reply_.size()) reply_.erase(position_, unitSize(position_));
      settle();
      return EditResult::Changed;
    case KeyKind::Insert:
      insert_ = !insert_;
      return EditResult::Changed;
    case KeyKind::Escape:
    case KeyKind::Left:
    case KeyKind::Right:
    case KeyKind::Home:
    case KeyKind::End:
      break;
  }
  // The moving and clearing keys end insert mode first.
  insert_ = false;
  switch (key.kind) {
    case KeyKind::Escape:
      reply_.clear();
      position_ = 0;
      break;
    case KeyKind::Left:
      if (position_ > 0) position_ = charset_.unitStart(reply_, position_ - 1);
      break;
    case KeyKind::Right:
      if (position_ == reply_.size()) return enter({" "});
      position_ += unitSize(position_);
      break;
    case KeyKind::Home:
      position_ = 0;
      break;
    default:
      position_ = reply_.size();
      break;
  }
  return EditResult::Changed;
}

}  // namespace kelpra
