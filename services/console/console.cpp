#include "services/console/console.h"

#include <algorithm>

#include "services/console/input/reply_parser.h"
#include "services/console/screen/teletype_echo.h"
#include "services/console/screen/terminal_sequences.h"
#include "services/core/failure_table.h"

namespace kelpra {

namespace {

// How long the next byte of an escape sequence or of a character may take to arrive after the
// one before. A terminal sends the bytes of one key together, and a network link carries
// them in one packet however slow it is; 40 ms still joins them where a link splits them
// (a serial line of 300 baud delivers a byte every 33 ms). A person's next key comes later:
// one typed 60 ms or more after Esc always counts as typed, with time to spare for a busy
// machine to read the Esc.
constexpr int kSequenceWaitMilliseconds = 40;
// The size of a display that cannot be asked; the width is what counts.
constexpr DisplaySize kUnknownDisplay{80, 24};
// Without a display only the width counts, for the fit rule of a redirected output.
constexpr DisplaySize kNoDisplay{80, 1};

EditedReply edited(const LineEditor& editor) {
  return {editor.reply(), editor.position()};
}

// Takes the suspend keys out of the keys; true when there was one.
bool takeSuspendKey(std::vector<Key>& keys) {
  return std::erase(keys, Key{KeyKind::Suspend}) > 0;
}

DisplayModel initialDisplay(ConsoleIo& io, const CharacterSet& charset) {
  const DisplaySize size =
      io.hasDisplay() ? io.displaySize().value_or(kUnknownDisplay) : kNoDisplay;
  return DisplayModel(size.columns, size.rows, charset, io.teletype());
}

}  // namespace

Console::Console(ConsoleIo& io)
    : io_(io), charset_(io.characterSet()), display_(initialDisplay(io, charset_)) {}

KeySource Console::keySource() const {
  if (!io_.inputIsConsole()) return KeySource::Redirected;
  return display_.teletype() ? KeySource::Teletype : KeySource::Terminal;
}

CharacterSet Console::replyCharacters() const {
  return io_.inputIsConsole() ? charset_ : charset_.byBytes();
}

bool Console::echoes() const {
  return io_.hasDisplay() && (io_.inputIsConsole() || io_.outputIsConsole());
}

bool Console::followTerminal(ReplyEcho* echo, const LineEditor* editor) {
  if (io_.takeStopRequest()) suspend(echo, editor, false);
  const bool continued = io_.takeContinued();
  const bool resized = io_.takeResize();
  const bool interrupted = io_.takeInterrupt();
  if (continued) io_.resumeTerminal();
  if (!io_.hasDisplay() || !(continued || resized)) return interrupted;
  const DisplaySize size =
      io_.displaySize().value_or(DisplaySize{display_.width(), display_.rows()});
  display_.reshape(size.columns, size.rows, echo ? echo->keptRow() : display_.row());
  std::string out;
  if (echo) {
    // A teletype line cannot be redrawn in place: only a continue, after which other text may
    // stand on it, brings the reply again.
    if (!display_.teletype() || continued) echo->showAfresh(edited(*editor), out);
  } else if (!display_.teletype()) {
    sequences::hideCursor(out);
    display_.repaint(out);
  }
  io_.writeDisplay(out);
  return interrupted;
}

void Console::clearScreen() {
  followTerminal();
  if (!io_.hasDisplay()) return;
  std::string out;
  display_.clear(out);
  // The cursor shows only while the line editor waits for a key.
  if (!display_.teletype()) sequences::hideCursor(out);
  io_.writeDisplay(out);
}

bool startsOnNewRow(int column, int width, int columns) {
  return column > 1 && columns > width - column + 1;
}

void Console::printText(std::string_view text) {
  followTerminal();
  const bool toDisplay = io_.outputIsConsole();
  const int column = toDisplay ? display_.column() : outputColumn_;
  const int columns = toDisplay ? charset_.columns(text) : static_cast<int>(text.size());
  if (startsOnNewRow(column, display_.width(), columns)) write("\n");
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
    display_.write(text, out);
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
    const std::string shown = io_.outputIsConsole() ? question : std::string();
    const int row = display_.row();
    const PromptStart start{
        display_.scrolls() + static_cast<std::uint64_t>(row), display_.column(),
        Row(display_.rowCells(row).begin(),
            display_.rowCells(row).begin() + std::min(display_.column() - 1, display_.width()))};
    write(question);
    std::unique_ptr<ReplyEcho> echo;
    if (echoes()) {
      if (display_.teletype()) {
        echo = std::make_unique<TeletypeEcho>(display_, shown, replyCharacters());
      } else {
        echo = std::make_unique<ScreenEcho>(display_, start, shown, replyCharacters());
      }
    }
    const std::string reply = readReply(std::move(echo), site);
    if (auto value = parseReply(reply)) return *value;
    lineEnd();
    printAsIs("Redo from start");
    lineEnd();
  }
}

void Console::suspend(ReplyEcho* echo, const LineEditor* editor, bool wholeJob) {
  if (echo) {
    // The shell's words go below the whole reply.
    std::string out;
    echo->leave(edited(*editor), out);
    io_.writeDisplay(out);
  }
  io_.suspend(wholeJob);
}

std::vector<Key> Console::nextKeys(KeyDecoder& decoder, ReplyEcho* echo, const LineEditor& editor,
                                   const CallSite& site) {
  const int byte = io_.readByte(decoder.pending() ? kSequenceWaitMilliseconds : -1);
  if (byte == ConsoleIo::kWoken) {
    if (followTerminal(echo, &editor)) return {Key{KeyKind::Break}};
    return {};
  }
  // The characters read so far go with the input.
  if (byte == ConsoleIo::kEndOfInput) throw RunFailure(failures::kInputPastEndOfFile, site);
  std::vector<Key> keys = byte == ConsoleIo::kNoByte
                              ? decoder.timeout()
                              : decoder.feed(static_cast<unsigned char>(byte));
  if (takeSuspendKey(keys)) {
    // Ctrl-Z: the run stops as a job of the shell and goes on with the same reply.
    suspend(echo, &editor, true);
    if (followTerminal(echo, &editor)) keys.push_back({KeyKind::Break});
  }
  return keys;
}

std::string Console::readReply(std::unique_ptr<ReplyEcho> echo, const CallSite& site) {
  LineEditor editor(replyCharacters());
  KeyDecoder decoder(keySource(), charset_.utf8());
  std::string out;
  const auto flush = [&] {
    io_.writeDisplay(out);
    out.clear();
  };
  bool left = false;
  editing_ = &editor;
  try {
    if (echo) echo->show(edited(editor), out);
    flush();
    while (true) {
      bool changed = false;
      for (const Key& key : nextKeys(decoder, echo.get(), editor, site)) {
        switch (editor.apply(key)) {
          case EditResult::Changed:
            changed = true;
            break;
          case EditResult::Refused:
            if (changed && echo) echo->show(edited(editor), out);
            flush();
            changed = false;
            beep();
            break;
          case EditResult::Break:
            if (echo) echo->leave(edited(editor), out);
            flush();
            left = true;
            throw RunBreak{};
          case EditResult::Done:
            if (echo) echo->finish(edited(editor), out);
            flush();
            left = true;
            if (!io_.outputIsConsole()) {
              io_.writeOutput(editor.reply() + "\r\n");
              outputColumn_ = 1;
            }
            editing_ = nullptr;
            return editor.reply();
        }
      }
      if (changed && echo) echo->show(edited(editor), out);
      flush();
    }
  } catch (...) {
    editing_ = nullptr;
    if (echo && !left) {
      out.clear();
      echo->leave(edited(editor), out);
      flush();
    }
    throw;
  }
}

void Console::beep() {
  write("\a");
}

void Console::readAnyKey() {
  io_.discardTypedAhead();
  // One key press with all its bytes, so that no rest of an escape sequence reaches the shell.
  KeyDecoder decoder(keySource(), charset_.utf8());
  while (true) {
    const int byte = io_.readByte(decoder.pending() ? kSequenceWaitMilliseconds : -1);
    if (byte == ConsoleIo::kWoken) {
      followTerminal();
      continue;
    }
    if (byte < 0) return;
    std::vector<Key> keys = decoder.feed(static_cast<unsigned char>(byte));
    // Ctrl-Z stops the run here too, and the wait goes on afterwards.
    const bool suspended = takeSuspendKey(keys);
    if (suspended) {
      suspend(nullptr, nullptr, true);
      followTerminal();
    }
    if (!keys.empty() || (!suspended && !decoder.pending())) return;
  }
}

}  // namespace kelpra
