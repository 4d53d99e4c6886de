#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "console/screen/display.h"
#include "console/text/character_set.h"

namespace kelpra {

// A display that cannot move its cursor, as an editor's shell buffer: it gets characters,
// line ends and backspaces, no escape sequence, and only its column is followed (no rows, no
// wrapping). The reply is echoed as typed on one line, which the terminal may wrap: the
// cursor goes back with backspaces and a deleted character becomes a blank (backspace,
// blank, backspace); where the edit position stands inside a character, the cursor stands
// before it. It cannot redraw: after a continue the question and the reply start a new line.
class TeletypeDisplay final : public Display {
 public:
  TeletypeDisplay(int width, CharacterSet charset);

  int width() const override { return width_; }
  int column() const override { return column_; }

  // Only the column goes back to 1: a teletype cannot blank what it shows.
  void clear(std::string& out) override;
  const CharacterSet& charset() const override { return charset_; }
  void lineEnd(std::string& out) override;
  void beginReply(std::string_view question) override;
  void showReply(const EditedReply& reply, std::string& out) override;
  void showWholeReply(std::string_view reply, std::string& out) override;
  // A new size changes only the width; after a continue, a line begun afresh shows the
  // question and the reply.
  void showAfresh(std::optional<DisplaySize> size, bool continued,
                  std::optional<EditedReply> editing, std::string& out) override;

 private:
  void writeCharacter(std::string_view bytes, int columns, std::string& out) override;

  // Moves the cursor back over the columns with backspaces.
  void backspace(int columns, std::string& out);

  int width_;
  int column_ = 1;
  CharacterSet charset_;
  // The question of the reply being shown, and what the line shows of the reply, with the
  // cursor at its edit position.
  std::string question_;
  std::string shown_;
  std::size_t shownPosition_ = 0;
};

}  // namespace kelpra
