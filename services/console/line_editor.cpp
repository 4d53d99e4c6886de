/*
 * Applies one key at a time to the reply and its position, which stays between 0 and the reply's
 * length, and tells the caller how to go on. Characters, Tab and Right at the end add text through
 * enter, which keeps the length limit. In apply, the first switch settles keys that do not end
 * insert mode; the second handles the rest.
 */
#include "services/console/line_editor.h"

#include <algorithm>

namespace kelpra {

EditResult LineEditor::enter(const std::string& characters) {
  // Checked before any change, so a refusal leaves reply and position as they were. Overwriting 4
  // characters at position 3 of a 5-character reply gives max(5, 7) = 7.
  const std::size_t length = insert_ ? reply_.size() + characters.size()
                                     : std::max(reply_.size(), position_ + characters.size());
  if (length > kMaxLength) return EditResult::Refused;
  if (insert_) {
    reply_.insert(position_, characters);
  } else {
    reply_.resize(length);
    reply_.replace(position_, characters.size(), characters);
  }
  position_ += characters.size();
  return EditResult::Changed;
}

EditResult LineEditor::apply(const Key& key) {
  switch (key.kind) {
    case KeyKind::Character:
      return enter(std::string(1, static_cast<char>(key.byte)));
    case KeyKind::Tab:
      // Blanks up to the next multiple of 8: 5 from position 3, 8 from position 8.
      return enter(std::string(8 - position_ % 8, ' '));
    case KeyKind::Enter:
      return EditResult::Done;
    case KeyKind::Break:
      position_ = reply_.size();
      return EditResult::Break;
    case KeyKind::Backspace:
      if (position_ > 0) {
        reply_.erase(--position_, 1);
      } else if (!reply_.empty()) {
        // At position 0 Backspace removes the first character instead.
        reply_.erase(0, 1);
      }
      return EditResult::Changed;
    case KeyKind::Delete:
      if (position_ < reply_.size()) reply_.erase(position_, 1);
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
      if (position_ > 0) --position_;
      break;
    case KeyKind::Right:
      // Insert mode is already off, so this appends one blank, or is refused at the limit.
      if (position_ == reply_.size()) return enter(" ");
      ++position_;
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
