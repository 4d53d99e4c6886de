#include "console/console.h"

#include <algorithm>
#include <utility>

#include "console/input/reply_parser.h"
#include "console/screen/teletype_display.h"
#include "core/failure_table.h"

namespace kelpra {

namespace {

// How long the next byte of an escape sequence or of a character may take to arrive after the
// one before, counted from when that one was read: a deadline, which a signal that cuts the
// wait short (a new window size, however often it comes) does not move. A terminal sends the
// bytes of one key together, and a network link carries them in one packet however slow it
// is; 40 ms still joins them where a link splits them (a serial line of 300 baud delivers a
// byte every 33 ms). A person's next key comes later. Only the time between reads can be
// measured here, not when the bytes arrived: bytes that a stalled run finds waiting together
// may have been typed far apart, so what decides a key is above all its form (see
// KeyDecoder): "O" after Esc is never part of one, and a byte that no key's sequence holds
// gives back the bytes before it as typed.
constexpr int kSequenceWaitMilliseconds = 40;
// The size of a display that cannot be asked; the width is what counts.
constexpr DisplaySize kUnknownDisplay{80, 24};
// Without a display only the width counts, for the fit rule of a redirected output.
constexpr DisplaySize kNoDisplay{80, 1};

// Takes the suspend keys out of the keys; true when there was one.
bool takeSuspendKey(std::vector<Key>& keys) {
  return std::erase(keys, Key{KeyKind::Suspend}) > 0;
}

// The fit rule: a text of the columns, to be written at the column, starts on a new row when
// the row already holds something and the text does not fit into the rest of it.
bool startsOnNewRow(int column, int width, int columns) {
  return column > 1 && columns > width - column + 1;
}

std::unique_ptr<Display> displayFor(ConsoleIo& io, const CharacterSet& charset) {
  const DisplaySize size =
      io.hasDisplay() ? io.displaySize().value_or(kUnknownDisplay) : kNoDisplay;
  if (io.teletype()) return std::make_unique<TeletypeDisplay>(size.columns, charset);
  return std::make_unique<DisplayModel>(size.columns, size.rows, charset);
}

}  // namespace

Console::Console(ConsoleIo& io)
    : io_(io), charset_(io.characterSet()), display_(displayFor(io, charset_)) {}

const DisplayModel* Console::screen() const {
  return dynamic_cast<const DisplayModel*>(display_.get());
}

KeySource Console::keySource() const {
  if (!io_.inputIsConsole()) return KeySource::Redirected;
  return io_.teletype() ? KeySource::Teletype : KeySource::Terminal;
}

CharacterSet Console::replyCharacters() const {
  return io_.inputIsConsole() ? charset_ : charset_.byBytes();
}

bool Console::echoes() const {
  return io_.hasDisplay() && (io_.inputIsConsole() || io_.outputIsConsole());
}

bool Console::followTerminal() {
  if (io_.takeStopRequest()) suspend(false);
  const bool continued = io_.takeContinued();
  const bool resized = io_.takeResize();
  const bool interrupted = io_.takeInterrupt();
  if (continued) io_.resumeTerminal();
  if (io_.hasDisplay() && (continued || resized)) showAfresh(continued);
  return interrupted;
}

void Console::showAfresh(bool continued) {
  std::string out;
  display_->showAfresh(io_.displaySize(), continued, echoed(), out);
  io_.writeDisplay(out);
}

std::optional<EditedReply> Console::echoed() const {
  if (reading_ == nullptr || !reading_->echoes) return std::nullopt;
  return EditedReply{reading_->editor.reply(), reading_->editor.position()};
}

void Console::suspend(bool wholeJob) {
  std::string out;
  // The shell's words go below the whole reply.
  if (const auto reply = echoed()) display_->showWholeReply(reply->text, out);
  io_.writeDisplay(out);
  io_.suspend(wholeJob);
}

void Console::clearScreen() {
  followTerminal();
  if (!io_.hasDisplay()) return;
  std::string out;
  display_->clear(out);
  io_.writeDisplay(out);
}

void Console::printText(std::string_view text) {
  followTerminal();
  const bool toDisplay = io_.outputIsConsole();
  const int column = toDisplay ? display_->column() : outputColumn_;
  const int columns = toDisplay ? charset_.columns(text) : static_cast<int>(text.size());
  if (startsOnNewRow(column, display_->width(), columns)) write("\n");
  write(text);
}

void Console::printLine(std::string_view text) {
  printText(text);
  lineEnd();
}

void Console::lineEnd() {
  printAsIs("\n");
}

void Console::printAsIs(std::string_view text) {
  followTerminal();
  write(text);
}

void Console::write(std::string_view text) {
  std::string out;
  if (io_.outputIsConsole()) {
    display_->write(text, out);
    io_.writeDisplay(out);
    return;
  }
  for (const char c : text) {
    if (c == '\r' || c == '\n') {
      out += "\r\n";
      outputColumn_ = 1;
    } else {
      out += c;
      ++outputColumn_;
    }
  }
  io_.writeOutput(out);
}

std::string Console::askLine(std::string_view prompt, CallSite site) {
  while (true) {
    // Interrupt keys from before the prompt are dropped here.
    followTerminal();
    const std::string question = std::string(prompt) + "? ";
    write(question);
    const std::string reply =
        readReply(io_.outputIsConsole() ? std::string_view(question) : std::string_view(), site);
    if (auto value = parseReply(reply)) return *value;
    lineEnd();
    printAsIs("Redo from start");
    lineEnd();
  }
}

Console::KeyRead Console::readKey(KeyInput& input) {
  KeyDecoder& decoder = input.decoder;
  KeyRead read;
  int wait = -1;
  if (decoder.pending()) {
    wait = static_cast<int>(std::max<std::int64_t>(0, input.deadline - io_.clockMilliseconds()));
  }
  const int byte = io_.readByte(wait);
  if (byte == ConsoleIo::kWoken) {
    read.interrupted = followTerminal();
    return read;
  }
  if (byte == ConsoleIo::kEndOfInput) {
    read.endOfInput = true;
    return read;
  }
  read.input = true;
  if (byte == ConsoleIo::kNoByte) {
    read.keys = decoder.timeout();
  } else {
    read.keys = decoder.feed(static_cast<unsigned char>(byte));
    if (decoder.pending()) input.deadline = io_.clockMilliseconds() + kSequenceWaitMilliseconds;
  }
  if (takeSuspendKey(read.keys)) {
    // Ctrl-Z: the run stops as a job of the shell and goes on where it was.
    suspend(true);
    read.suspended = true;
    read.interrupted = followTerminal();
  }
  return read;
}

std::vector<Key> Console::nextKeys(KeyInput& input, const CallSite& site) {
  KeyRead read = readKey(input);
  // The characters read so far go with the input.
  if (read.endOfInput) throw RunFailure(failures::kInputPastEndOfFile, site);
  if (read.interrupted) read.keys.push_back({KeyKind::Break});
  return std::move(read.keys);
}

std::string Console::readReply(std::string_view question, const CallSite& site) {
  Reading reading{LineEditor(replyCharacters()), echoes()};
  if (reading.echoes) display_->beginReply(question);
  reading_ = &reading;
  EditResult result = EditResult::Changed;
  try {
    result = readKeys(reading, site);
  } catch (...) {
    // A failure or a signal: the reply stays on the display as it stands.
    closeReply(reading, false);
    throw;
  }
  closeReply(reading, result == EditResult::Done);
  if (result == EditResult::Break) throw RunBreak{};
  writeTranscript(reading.editor.reply());
  return reading.editor.reply();
}

EditResult Console::readKeys(Reading& reading, const CallSite& site) {
  KeyInput input{KeyDecoder(keySource(), charset_.utf8())};
  echoReply(reading);
  while (true) {
    const EditResult result = edit(reading, nextKeys(input, site));
    if (result != EditResult::Changed) return result;
  }
}

EditResult Console::edit(Reading& reading, const std::vector<Key>& keys) {
  bool changed = false;
  for (const Key& key : keys) {
    switch (const EditResult result = reading.editor.apply(key)) {
      case EditResult::Changed:
        changed = true;
        break;
      case EditResult::Refused:
        if (changed) echoReply(reading);
        changed = false;
        beep();
        break;
      case EditResult::Done:
      case EditResult::Break:
        return result;
    }
  }
  if (changed) echoReply(reading);
  return EditResult::Changed;
}

void Console::echoReply(const Reading& reading) {
  if (!reading.echoes) return;
  std::string out;
  display_->showReply({reading.editor.reply(), reading.editor.position()}, out);
  io_.writeDisplay(out);
}

void Console::closeReply(const Reading& reading, bool lineEnd) {
  reading_ = nullptr;
  if (!reading.echoes) return;
  std::string out;
  display_->showWholeReply(reading.editor.reply(), out);
  if (lineEnd) display_->lineEnd(out);
  io_.writeDisplay(out);
}

void Console::writeTranscript(const std::string& reply) {
  if (io_.outputIsConsole()) return;
  io_.writeOutput(reply + "\r\n");
  outputColumn_ = 1;
}

void Console::beep() {
  write("\a");
}

void Console::readAnyKey() {
  io_.discardTypedAhead();
  // Any key: one press with all the bytes of its sequence, whether the line editor has a use
  // for it or not, the interrupt key included. Ctrl-Z stops the run here too, and the wait
  // goes on afterwards; an interrupt that comes as a signal does nothing here.
  KeyInput input{KeyDecoder(keySource(), charset_.utf8())};
  while (true) {
    const KeyRead read = readKey(input);
    if (read.endOfInput) return;
    if (!read.keys.empty()) break;
    if (read.input && !read.suspended && !input.decoder.pending()) break;
  }
  dropWhatCameWithTheKey();
}

void Console::dropWhatCameWithTheKey() {
  if (!io_.inputIsConsole()) return;
  // The rest of a paste, or of a key that was no key of this program's, arrives with it, each
  // byte within the short wait of the one before; none of it may reach the shell.
  std::int64_t deadline = io_.clockMilliseconds() + kSequenceWaitMilliseconds;
  while (true) {
    io_.discardTypedAhead();
    const std::int64_t left = std::max<std::int64_t>(0, deadline - io_.clockMilliseconds());
    const int byte = io_.readByte(static_cast<int>(left));
    if (byte == ConsoleIo::kNoByte || byte == ConsoleIo::kEndOfInput) return;
    if (byte == ConsoleIo::kWoken) {
      followTerminal();
    } else {
      deadline = io_.clockMilliseconds() + kSequenceWaitMilliseconds;
    }
  }
}

}  // namespace kelpra
