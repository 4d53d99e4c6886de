#pragma once

#include <string>
#include <string_view>

#include "services/console/console_io.h"
#include "services/console/display_model.h"
#include "services/console/key_decoder.h"
#include "services/console/line_editor.h"
#include "services/run_failure.h"

namespace kelpra {

// The dialogue with the user: clearing the screen, lines of text and questions answered in
// the line editor. Output goes to the display when the standard output is the console and
// into the redirected output otherwise; nothing is held back.
// The fit rule: a text of the length, to be written at the column, starts on a new row when
// the row already holds something and the text does not fit into the rest of it.
bool startsOnNewRow(int column, int width, std::size_t length);

class Console {
 public:
  explicit Console(ConsoleIo& io);

  // Blanks the display (only the display, even when the output is redirected).
  void clearScreen();
  // Writes the text where output stands; a text that does not fit into the rest of a row
  // that already holds something starts on a new one.
  void printText(std::string_view text);
  // printText, then a line end.
  void printLine(std::string_view text);
  // One line end (13 and 10 inside a text are one each).
  void lineEnd();
  // Writes the text where output stands, without the fit rule.
  void printPlain(std::string_view text);
  // Writes the prompt and "? ", reads a reply in the line editor and returns its value,
  // asking again after "Redo from start" while the reply is malformed. Raises RunBreak on
  // the interrupt key and RunFailure 62 when a redirected input runs out.
  std::string askLine(std::string_view prompt, CallSite site = CallSite::current());
  // Drops the keys typed so far, then waits for one key and reads it without echo.
  void readAnyKey();
  void discardTypedAhead() { io_.discardTypedAhead(); }
  // A short pause, cut off by a terminating signal.
  void pause(int milliseconds) { io_.pause(milliseconds); }

  // For tests: the display as the console sees it, and the redirected output's column.
  const DisplayModel& display() const { return display_; }
  int outputColumn() const { return outputColumn_; }

 private:
  // Everything of one reply on the display: where it starts and what is shown.
  struct Echo {
    int row;
    int column;
    std::uint64_t scrolls;
    std::string shown;
  };

  // Takes a change of the display's size into account.
  void followResize();
  // Reads one key; nullopt for bytes that complete no key.
  std::optional<Key> readKey(KeyDecoder& decoder, const CallSite& site);
  std::string readReply(const CallSite& site);
  // Row and column of the cell before which a reply character stands, in the pending-wrap
  // form when it is the first cell of a row, so that moving there never needs a row below.
  std::pair<int, int> echoPlace(const Echo& echo, std::size_t index) const;
  void redraw(Echo& echo, const LineEditor& editor);
  void moveEchoCursor(const Echo& echo, std::size_t index, std::string& out);
  void beep();

  ConsoleIo& io_;
  DisplayModel display_;
  int outputColumn_ = 1;
};

}  // namespace kelpra
