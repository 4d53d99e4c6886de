#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "console/text/character_set.h"

namespace kelpra {

// The display's size in columns and rows.
struct DisplaySize {
  int columns;
  int rows;
};

// The reply being edited, as a display shows it: its bytes and the edit position.
struct EditedReply {
  std::string_view text;
  std::size_t position;
};

// What the console writes on: text where the cursor stands, and the reply being edited
// behind its question. Each operation appends to `out` the bytes that make the terminal do
// the same. A screen (DisplayModel) moves its cursor and keeps its lines; a teletype
// (TeletypeDisplay) cannot move its cursor and gets characters and line ends alone. Either
// shows the reply in its own characters, whatever the keys came from.
class Display {
 public:
  virtual ~Display() = default;

  // The columns of a row, and the cursor's column (from 1; W + 1 behind a full row).
  virtual int width() const = 0;
  virtual int column() const = 0;

  // Blanks the display and puts the cursor at the start, hidden: it shows only while a key is
  // awaited for a reply.
  virtual void clear(std::string& out) = 0;
  // How the display shows the bytes of a text.
  virtual const CharacterSet& charset() const = 0;
  // Writes a text where the cursor stands: the bell, line ends for 13 and 10, and each of
  // its characters as the display shows them (see writeCharacter).
  void write(std::string_view text, std::string& out);
  // Column 1 of a new line.
  virtual void lineEnd(std::string& out) = 0;

  // A reply begins where the cursor stands, behind its question as the display shows it.
  virtual void beginReply(std::string_view question) = 0;
  // Shows the reply as it is now, with the cursor shown on its edit position, as while a key
  // is awaited.
  virtual void showReply(const EditedReply& reply, std::string& out) = 0;
  // Shows the whole reply with the cursor hidden behind it, where output goes on.
  virtual void showWholeReply(std::string_view reply, std::string& out) = 0;
  // The display changed under the console: it has a new size (nullopt when that cannot be
  // asked), or the run was continued after a stop (other text may stand on it since). Shows
  // it again as far as it can, with the reply being edited, if any, as showReply does.
  // Nothing changes unless all of it succeeds.
  virtual void showAfresh(std::optional<DisplaySize> size, bool continued,
                          std::optional<EditedReply> editing, std::string& out) = 0;

 protected:
  // Writes one character of a text, its bytes taking the columns, where the cursor stands.
  virtual void writeCharacter(std::string_view bytes, int columns, std::string& out) = 0;

  // A display is copied only as what it is.
  Display() = default;
  Display(const Display&) = default;
  Display& operator=(const Display&) = default;
};

}  // namespace kelpra
