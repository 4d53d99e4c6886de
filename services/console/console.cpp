#include "services/console/console.h"

#include <algorithm>

#include "services/console/reply_parser.h"
#include "services/console/terminal_sequences.h"
#include "services/failure_table.h"

namespace kelpra {

namespace {

// How long the rest of an escape sequence may take to arrive after its first byte.
constexpr int kSequenceWaitMilliseconds = 50;
constexpr DisplaySize kUnknownDisplay{80, 24};

DisplayModel initialDisplay(ConsoleIo& io) {
  const DisplaySize size = io.displaySize().value_or(kUnknownDisplay);
  return DisplayModel(size.columns, size.rows, io.utf8Display());
}

}  // namespace

Console::Console(ConsoleIo& io) : io_(io), display_(initialDisplay(io)) {}

void Console::followResize() {
  if (!io_.hasDisplay() || !io_.takeResize()) return;
  const auto size = io_.displaySize();
  if (!size) return;
  std::string out;
  display_.resize(size->columns, size->rows, out);
  io_.writeDisplay(out);
}

void Console::clearScreen() {
  if (!io_.hasDisplay()) return;
  followResize();
  std::string out;
  display_.clear(out);
  // The cursor shows only while the line editor waits for a key.
  sequences::hideCursor(out);
  io_.writeDisplay(out);
}

bool startsOnNewRow(int column, int width, std::size_t length) {
  return column > 1 && length > static_cast<std::size_t>(width - column + 1);
}

void Console::printText(std::string_view text) {
  followResize();
  const int column = io_.outputIsConsole() ? display_.column() : outputColumn_;
  if (startsOnNewRow(column, display_.width(), text.size())) lineEnd();
  printPlain(text);
}

void Console::printLine(std::string_view text) {
  printText(text);
  lineEnd();
}

void Console::lineEnd() {
  printPlain("\n");
}

void Console::printPlain(std::string_view text) {
  followResize();
  std::string out;
  if (io_.outputIsConsole()) {
    for (const char c : text) {
      if (c == '\a') {
        display_.bell(out);
      } else if (c == '\r' || c == '\n') {
        display_.lineEnd(out);
      } else {
        display_.put(static_cast<unsigned char>(c), out);
      }
    }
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
    printPlain(std::string(prompt) + "? ");
    const std::string reply = readReply(site);
    if (auto value = parseReply(reply)) return *value;
    lineEnd();
    printPlain("Redo from start");
    lineEnd();
  }
}

std::optional<Key> Console::readKey(KeyDecoder& decoder, const CallSite& site) {
  const int byte = io_.readByte(decoder.pending() ? kSequenceWaitMilliseconds : -1);
  if (byte == ConsoleIo::kNoByte) return decoder.timeout();
  // The characters read so far go with the input.
  if (byte == ConsoleIo::kEndOfInput) throw RunFailure(failures::kInputPastEndOfFile, site);
  return decoder.feed(static_cast<unsigned char>(byte));
}

std::string Console::readReply(const CallSite& site) {
  LineEditor editor;
  KeyDecoder decoder(io_.inputIsConsole());
  const bool echo = io_.hasDisplay() && (io_.inputIsConsole() || io_.outputIsConsole());
  Echo shown{display_.row(), display_.column(), display_.scrolls(), {}};
  if (echo) redraw(shown, editor);
  while (true) {
    const auto key = readKey(decoder, site);
    if (!key) continue;
    switch (editor.apply(*key)) {
      case EditResult::Changed:
        if (echo) redraw(shown, editor);
        break;
      case EditResult::Refused:
        beep();
        break;
      case EditResult::Break:
        if (echo) redraw(shown, editor);
        throw RunBreak{};
      case EditResult::Done:
        if (echo) {
          std::string out;
          moveEchoCursor(shown, editor.reply().size(), out);
          display_.lineEnd(out);
          sequences::hideCursor(out);
          io_.writeDisplay(out);
        }
        if (!io_.outputIsConsole()) {
          io_.writeOutput(editor.reply() + "\r\n");
          outputColumn_ = 1;
        }
        return editor.reply();
    }
  }
}

std::pair<int, int> Console::echoPlace(const Echo& echo, std::size_t index) const {
  const int width = display_.width();
  const int row = echo.row - static_cast<int>(display_.scrolls() - echo.scrolls);
  const int cell = echo.column - 1 + static_cast<int>(index);
  if (cell > 0 && cell % width == 0) return {row + cell / width - 1, width + 1};
  return {row + cell / width, cell % width + 1};
}

void Console::moveEchoCursor(const Echo& echo, std::size_t index, std::string& out) {
  const auto [row, column] = echoPlace(echo, index);
  display_.moveTo(row, column, out);
}

void Console::redraw(Echo& echo, const LineEditor& editor) {
  const std::string& reply = editor.reply();
  const auto mismatch =
      std::mismatch(echo.shown.begin(), echo.shown.end(), reply.begin(), reply.end());
  const auto from = static_cast<std::size_t>(mismatch.first - echo.shown.begin());
  std::string out;
  sequences::hideCursor(out);
  if (from < std::max(reply.size(), echo.shown.size())) {
    moveEchoCursor(echo, from, out);
    for (std::size_t i = from; i < reply.size(); ++i) {
      display_.put(static_cast<unsigned char>(reply[i]), out);
    }
    // Blank what a longer reply left behind.
    for (std::size_t i = reply.size(); i < echo.shown.size(); ++i) display_.put(' ', out);
  }
  echo.shown = reply;
  moveEchoCursor(echo, editor.position(), out);
  sequences::showCursor(out);
  io_.writeDisplay(out);
}

void Console::beep() {
  printPlain("\a");
}

void Console::readAnyKey() {
  io_.discardTypedAhead();
  if (io_.readByte(-1) < 0) return;
  // The rest of a key's escape sequence comes at once; it is part of the same key press.
  while (io_.readByte(kSequenceWaitMilliseconds) >= 0) {
  }
}

}  // namespace kelpra
