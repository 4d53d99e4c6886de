#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/input/key_decoder.h"
#include "console/input/line_editor.h"
#include "console/screen/display.h"
#include "console/screen/display_model.h"
#include "console/terminal/console_io.h"
#include "console/text/character_set.h"
#include "core/run_failure.h"

namespace kelpra {

// The dialogue with the user: clearing the screen, lines of text and questions answered in
// the line editor. Output goes to the display when the standard output is the console and
// into the redirected output otherwise; nothing is held back. A change of the display's size
// and a continue after a stop are followed at once while a key is awaited, and otherwise by
// the next operation.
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
  void printAsIs(std::string_view text);
  // Writes the prompt and "? ", reads a reply in the line editor and returns its value,
  // asking again after "Redo from start" while the reply is malformed. Raises RunBreak on
  // the interrupt key and RunFailure kInputPastEndOfFile when a redirected input runs out.
  std::string askLine(std::string_view prompt, CallSite site = CallSite::current());
  // Drops the keys typed so far, then waits for any key and reads it without echo, and drops
  // whatever came with it (the rest of a paste); Ctrl-Z suspends the run and is no answer.
  void readAnyKey();
  void discardTypedAhead() { io_.discardTypedAhead(); }
  // A short pause, cut off by a terminating signal.
  void pause(int milliseconds) { io_.pause(milliseconds); }

  // True when the display's cursor stands behind text on its row, so that whatever comes
  // after the run would run on from there.
  bool displayInMidRow() const { return io_.hasDisplay() && display_->column() > 1; }

  // For tests and checks: the screen as the console sees it (null on a teletype), the
  // redirected output's column, and the reply being edited (null while no key is awaited for
  // a reply).
  const DisplayModel* screen() const;
  int outputColumn() const { return outputColumn_; }
  const LineEditor* editing() const { return reading_ ? &reading_->editor : nullptr; }

 private:
  // A reply while it is read.
  struct Reading {
    LineEditor editor;
    // Whether the reply is echoed on the display.
    bool echoes;
  };

  // Where the keys come from and whether the reply is echoed on the display.
  KeySource keySource() const;
  // The characters a reply is edited in: those the display shows, for keys typed at a
  // terminal; from a redirected input every byte is a character of its own, so that the
  // same bytes give the same reply wherever the echo goes. The echo always shows the
  // display's characters.
  CharacterSet replyCharacters() const;
  bool echoes() const;
  // Takes what the signals brought: a stop asked for from outside suspends the run, after a
  // continue the keyboard is read raw again, and after a new size or a continue the display
  // is shown afresh (with the reply, when one is being read). True when the interrupt key
  // came.
  bool followTerminal();
  // Puts the terminal back and stops the run as a shell job (see ConsoleIo::suspend), with
  // the reply's whole echo left above the cursor; showAfresh shows it all again after the
  // continue.
  void suspend(bool wholeJob);
  // The display changed under the console: it takes the display's size and shows itself
  // again, with the reply being echoed (see Display::showAfresh).
  void showAfresh(bool continued);
  // The reply being edited as the display shows it; none while no reply is echoed.
  std::optional<EditedReply> echoed() const;
  // The keys being read: the decoder and, while it waits for the rest of a sequence or a
  // character, the time on the io's clock by which the next byte must come.
  struct KeyInput {
    KeyDecoder decoder;
    std::int64_t deadline = 0;
  };
  // What one read of a key brought.
  struct KeyRead {
    // The keys that it completed, Ctrl-Z taken out of them.
    std::vector<Key> keys;
    // A byte came, or the short wait for the rest of a sequence ran out; false when a signal
    // ended the wait or the input has run out.
    bool input = false;
    // Ctrl-Z came: the run was suspended and has been continued.
    bool suspended = false;
    // The interrupt key came as a signal.
    bool interrupted = false;
    bool endOfInput = false;
  };
  // Reads a byte into the keys (waiting while a sequence or a character is pending only until
  // its deadline, however often a signal cuts the wait short), suspends the run on Ctrl-Z and
  // follows the terminal after a signal.
  KeyRead readKey(KeyInput& input);
  // The next keys for the reply, with Break for the interrupt key; none when a byte
  // completes no key.
  std::vector<Key> nextKeys(KeyInput& input, const CallSite& site);

  // Drops the bytes that follow the key of the key wait at once, until the keyboard has been
  // quiet for the short wait.
  void dropWhatCameWithTheKey();

  // Reads a reply after its question (as the display shows it) has been written.
  std::string readReply(std::string_view question, const CallSite& site);
  // Reads keys into the reply, echoing it, until Enter (Done) or the interrupt key (Break).
  EditResult readKeys(Reading& reading, const CallSite& site);
  // Applies the keys to the reply; a refused one beeps once the reply is shown as it stands.
  // Done or Break when a key ends the reply, Changed otherwise.
  EditResult edit(Reading& reading, const std::vector<Key>& keys);
  // Shows the reply as it is now, with the cursor shown on the edit position.
  void echoReply(const Reading& reading);
  // The reply is no longer edited: it is shown whole, the cursor hidden behind it, followed by
  // a line end after Enter.
  void closeReply(const Reading& reading, bool lineEnd);
  // The reply as finally entered goes into a redirected output, with its line end.
  void writeTranscript(const std::string& reply);

  // Writes to the display or the output, after followTerminal.
  void write(std::string_view text);
  void beep();

  ConsoleIo& io_;
  CharacterSet charset_;
  // A screen, or a teletype where the display cannot move its cursor: chosen once.
  std::unique_ptr<Display> display_;
  int outputColumn_ = 1;
  Reading* reading_ = nullptr;
};

}  // namespace kelpra
