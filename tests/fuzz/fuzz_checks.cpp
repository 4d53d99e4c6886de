#include "tests/fuzz/fuzz_checks.h"

#include <vterm.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/input/key_decoder.h"
#include "console/input/line_editor.h"
#include "console/input/reply_parser.h"
#include "console/text/utf8.h"
#include "converter/detokeniser.h"
#include "converter/keyword_table.h"
#include "converter/vz_image.h"
#include "core/failure_table.h"
#include "tests/support/laid_out_line.h"
#include "tests/support/memory_file.h"
#include "tests/support/scripted_console_io.h"

namespace kelpra::fuzz {

namespace {

bool gRaise = false;

void require(bool holds, const char* what) {
  if (holds) return;
  if (gRaise) throw PropertyFailure{what};
  std::fprintf(stderr, "property does not hold: %s\n", what);
  std::abort();
}

// The program text of an image, walked in memory: the oracle for detokenise.
std::string expectedText(const std::string& image) {
  const KeywordTable keywords;
  const auto at = [&](std::size_t offset) -> unsigned {
    return offset < image.size() ? static_cast<unsigned char>(image[offset]) : 0u;
  };
  std::string text = std::to_string(at(26) + 256 * at(27)) + " ";
  bool inString = false;
  for (std::size_t offset = 28; offset < image.size(); ++offset) {
    const unsigned byte = at(offset);
    if (byte == 0) {
      text += "\r\n" + std::to_string(at(offset + 3) + 256 * at(offset + 4)) + " ";
      inString = false;
      offset += 4;
      continue;
    }
    if (byte == '"') inString = !inString;
    if (!inString && byte >= 128 && byte <= 250) {
      text += std::string(keywords.textOf(static_cast<unsigned char>(byte)));
      if (byte != 188) text += ' ';
    } else if (byte < 128) {
      text += static_cast<char>(byte);
    } else if (byte < 192) {
      text += '~';
    } else {
      text += static_cast<char>(byte < 224 ? byte - 128 : byte - 192);
    }
  }
  return text;
}

}  // namespace

void raiseInsteadOfAborting() {
  gRaise = true;
}

void checkDetokenise(const std::uint8_t* data, std::size_t size) {
  const std::string image(reinterpret_cast<const char*>(data), size);
  const test::MemoryFile input(image);
  const test::MemoryFile output{std::string(kHeaderLine)};
  detokenise(input, output);
  require(output.bytes() == std::string(kHeaderLine) + expectedText(image),
          "detokenise = the walk");
  require(input.lengthCalls() == 1, "the length taken once");
  // Every byte of the output written once, in order, right behind the header line, in runs
  // that end at block boundaries but for the last.
  std::size_t next = kHeaderLine.size();
  const auto& writes = output.transfers();
  for (std::size_t i = 0; i < writes.size(); ++i) {
    require(writes[i].write && static_cast<std::size_t>(writes[i].offset) == next,
            "writes follow each other");
    require(writes[i].size <= kBlockSize, "runs of at most a block");
    next += writes[i].size;
    require(i + 1 == writes.size() || next % kBlockSize == 0, "runs end at block boundaries");
  }
  // Every input byte read at most once, in order.
  std::int64_t read = 0;
  for (const auto& transfer : input.transfers()) {
    require(!transfer.write && transfer.offset >= read, "each byte read once, in order");
    require(transfer.size <= kBlockSize, "windows of at most a block");
    read = transfer.offset + static_cast<std::int64_t>(transfer.size);
  }
  // With the header line: the same output from its start, the header in the first run.
  const test::MemoryFile whole;
  detokeniseWithHeader(test::MemoryFile(image), whole);
  require(whole.bytes() == output.bytes(), "detokeniseWithHeader = the header and the walk");
  next = 0;
  for (std::size_t i = 0; i < whole.transfers().size(); ++i) {
    const auto& write = whole.transfers()[i];
    require(static_cast<std::size_t>(write.offset) == next, "writes follow each other from 0");
    next += write.size;
    require(write.size <= kBlockSize, "runs of at most a block");
    require(i + 1 == whole.transfers().size() || next % kBlockSize == 0,
            "runs end at block boundaries");
  }
}

void checkReplyParser(const std::uint8_t* data, std::size_t size) {
  const std::string reply(reinterpret_cast<const char*>(data), size);
  const auto value = parseReply(reply);
  if (!value) return;
  require(value->size() <= reply.size(), "the value is no longer than the reply");
  require(reply.find(*value) != std::string::npos, "the value stands in the reply");
  const std::size_t first = reply.find_first_not_of(' ');
  const bool quoted = first != std::string::npos && reply[first] == '"';
  if (!quoted && !value->empty()) {
    require(value->front() != ' ' && value->back() != ' ', "an unquoted value is trimmed");
    require(value->find(',') == std::string::npos, "an unquoted value holds no comma");
    require(parseReply(*value) == value, "an unquoted value parses to itself");
  }
}

void checkKeyDecoder(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return;
  // The first byte picks the source and UTF-8; 0xFF stands for the wait running out.
  const auto source = static_cast<KeySource>(data[0] % 3);
  KeyDecoder decoder(source, (data[0] & 4) != 0);
  std::string fed;
  std::string keyed;
  std::size_t enters = 0;
  std::size_t lineFeeds = 0;
  std::size_t suspends = 0;
  const auto take = [&](const std::vector<Key>& keys) {
    for (const Key& key : keys) {
      enters += key.kind == KeyKind::Enter;
      lineFeeds += key.kind == KeyKind::LineFeed;
      suspends += key.kind == KeyKind::Suspend;
      if (key.kind != KeyKind::Character) continue;
      require(!key.text.empty() && key.text.size() <= 4, "a character of one to four bytes");
      require(key.text.size() == 1 || source != KeySource::Redirected,
              "a redirected input gives one byte per key");
      require(static_cast<unsigned char>(key.text[0]) >= 32, "characters are printable");
      keyed += key.text;
    }
  };
  bool afterWait = false;
  for (std::size_t i = 1; i < size; ++i) {
    if (data[i] == 0xFF) {
      take(decoder.timeout());
      require(!decoder.pending(), "nothing left after the wait");
      afterWait = true;
      continue;
    }
    fed += static_cast<char>(data[i]);
    const std::vector<Key> keys = decoder.feed(data[i]);
    // At most: Esc, the bytes of the longest sequence given back as typed (16), its own key.
    require(keys.size() <= 18, "a byte completes at most the keys of a cut sequence");
    if (afterWait && data[i] >= 32 && data[i] < 127) {
      require(keys == std::vector<Key>{{KeyKind::Character, std::string(1, char(data[i]))}},
              "a printable key after the wait counts as typed");
    }
    afterWait = false;
    take(keys);
  }
  take(decoder.timeout());
  const auto count = [&](char c) {
    return static_cast<std::size_t>(std::count(fed.begin(), fed.end(), c));
  };
  require(enters <= count('\r') && lineFeeds <= count('\n') && suspends <= count('\x1a'),
          "Enter, the line feed and the suspend key only from their own bytes: no sequence is one");
  // Characters are the input's own bytes, in order.
  std::size_t at = 0;
  for (const char c : keyed) {
    at = fed.find(c, at);
    require(at != std::string::npos, "characters come from the input");
    ++at;
  }
  if (source == KeySource::Redirected) {
    std::string printable;
    for (const char c : fed) {
      if (static_cast<unsigned char>(c) >= 32) printable += c;
    }
    require(keyed == printable, "every byte from 32 up is a character from a redirected input");
    require(enters == count('\r') && lineFeeds == count('\n') && suspends == 0,
            "a redirected input's line ends are keys, and it never suspends the run");
  }
}

namespace {

// A terminal emulator that reads what the console sent to the display: what a screen shows.
class ScreenOracle {
 public:
  ScreenOracle(int rows, int columns) : vterm_(vterm_new(rows, columns)) {
    vterm_set_utf8(vterm_, 1);
    screen_ = vterm_obtain_screen(vterm_);
    static VTermScreenCallbacks callbacks{};
    callbacks.settermprop = &ScreenOracle::onProperty;
    vterm_screen_set_callbacks(screen_, &callbacks, this);
    vterm_screen_reset(screen_, 1);
  }
  ScreenOracle(const ScreenOracle&) = delete;
  ScreenOracle& operator=(const ScreenOracle&) = delete;
  ~ScreenOracle() { vterm_free(vterm_); }

  // Reads the display's bytes up to `end`, taking each new size where it came.
  void follow(const test::ScriptedConsoleIo& io) {
    const std::size_t end = io.display.size();
    while (fed_ < end) {
      std::size_t stop = end;
      if (resize_ < io.resizes.size()) stop = std::min(stop, io.resizes[resize_].first);
      vterm_input_write(vterm_, io.display.data() + fed_, stop - fed_);
      fed_ = stop;
      if (resize_ < io.resizes.size() && io.resizes[resize_].first == fed_) {
        const DisplaySize size = io.resizes[resize_++].second;
        vterm_set_size(vterm_, size.rows, size.columns);
      }
    }
    while (resize_ < io.resizes.size() && io.resizes[resize_].first <= fed_) {
      const DisplaySize size = io.resizes[resize_++].second;
      vterm_set_size(vterm_, size.rows, size.columns);
    }
  }

  // A row, counted from 1, as the glyphs of its cells: a character with those that joined
  // it, a blank for an empty cell, nothing for the right half of a wide one.
  std::vector<std::string> row(int row, int columns) const {
    std::vector<std::string> glyphs;
    for (int column = 0; column < columns; ++column) {
      VTermScreenCell cell;
      vterm_screen_get_cell(screen_, VTermPos{row - 1, column}, &cell);
      std::string& glyph = glyphs.emplace_back();
      if (cell.chars[0] == static_cast<std::uint32_t>(-1)) continue;
      if (cell.chars[0] == 0) glyph = " ";
      for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
        appendUtf8(glyph, static_cast<char32_t>(cell.chars[i]));
      }
    }
    return glyphs;
  }
  std::pair<int, int> cursor() const {
    VTermPos position;
    vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &position);
    return {position.row + 1, position.col + 1};
  }
  bool cursorVisible() const { return cursorVisible_; }

 private:
  static int onProperty(VTermProp property, VTermValue* value, void* user) {
    if (property == VTERM_PROP_CURSORVISIBLE) {
      static_cast<ScreenOracle*>(user)->cursorVisible_ = value->boolean != 0;
    }
    return 1;
  }

  VTerm* vterm_;
  VTermScreen* screen_;
  std::size_t fed_ = 0;
  std::size_t resize_ = 0;
  bool cursorVisible_ = true;
};

// A glyph as a cell of the emulator holds it: at most its first few characters.
std::string held(std::string_view glyph) {
  std::size_t end = 0;
  for (int characters = 0; end < glyph.size() && characters < VTERM_MAX_CHARS_PER_CELL;
       ++characters) {
    ++end;
    while (end < glyph.size() && (static_cast<unsigned char>(glyph[end]) & 0xC0) == 0x80) ++end;
  }
  return std::string(glyph.substr(0, end));
}

std::vector<std::string> glyphsOf(const Row& row) {
  std::vector<std::string> glyphs;
  for (const Cell& cell : row) glyphs.push_back(held(cell.glyph));
  return glyphs;
}

// The screen shows what the model holds; the last row is blank; the cursor stands where the
// model has it, within the text area.
void checkScreen(const Console& console, const ScreenOracle& oracle) {
  const DisplayModel& model = *console.screen();
  require(model.row() >= 1 && model.row() <= model.textRows(), "the cursor's row");
  require(model.column() >= 1 && model.column() <= model.width() + 1, "the cursor's column");
  for (int row = 1; row <= model.rows(); ++row) {
    require(oracle.row(row, model.width()) == glyphsOf(model.rowCells(row)),
            "the screen shows the model");
  }
  if (model.rows() > 1) {
    require(glyphsOf(model.rowCells(model.rows())) ==
                std::vector<std::string>(static_cast<std::size_t>(model.width()), " "),
            "the last row stays blank");
  }
  // In the pending-wrap state the emulator shows the cursor on the row's last character.
  int column = model.column();
  if (column > model.width()) {
    column = model.width();
    if (column > 1 && model.rowCells(model.row())[column - 1].columns == 0) --column;
  }
  require(oracle.cursor() == std::make_pair(model.row(), column),
          "the cursor stands where the model has it");
}

// While a key is awaited, the cursor is shown on the cell of the character at the edit
// position; every row of the text area that holds part of the question's line shows it,
// laid out afresh at the width; the rows above the cursor show as much of the line as fits,
// and the rows below it as much as the question's first row allows.
void checkEcho(const LineEditor& editor, const std::string& question, const DisplayModel& model,
               const ScreenOracle& oracle) {
  require(oracle.cursorVisible(), "the cursor shows while a key is awaited");
  const int width = model.width();
  const int textRows = model.textRows();
  const test::LaidOutCells laid = test::layOutCells(question, editor.reply(), editor.position(),
                                                    width, textRows, model.charset());
  const auto [cursorRow, cursorColumn] = oracle.cursor();
  require(cursorColumn == laid.cursorColumn, "the cursor stands on the edit position");
  // The screen row of the line's first row.
  const int first = cursorRow - laid.cursorRow;
  const int rows = static_cast<int>(laid.rows.size());
  for (int row = std::max(1, first); row <= textRows && row - first < rows; ++row) {
    std::vector<std::string> expected;
    for (const std::string& glyph : laid.rows[static_cast<std::size_t>(row - first)]) {
      expected.push_back(held(glyph));
    }
    require(oracle.row(row, width) == expected, "the screen shows the question and the reply");
  }
  const int lastRow = first + rows - 1;
  require(first >= 1 || lastRow >= textRows,
          "no row left empty below the line while its first rows are hidden");
  require(lastRow <= textRows || first <= 1,
          "the line's rows below the cursor shown while its first row stays");
}

}  // namespace

void checkLineEditor(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return;
  // The first bytes pick the channels, the kind of display and its size. In the rest, 0xFE
  // and two bytes give the display a new size, 0xFD continues after a stop, 0xFC brings the
  // interrupt key as a signal, 0xFB lets a short wait run out and 0xFA asks for a stop from
  // outside.
  const bool fromTerminal = (data[0] & 1) != 0;
  const bool toTerminal = (data[0] & 2) != 0;
  const auto sizeOf = [](std::uint8_t columns, std::uint8_t rows) {
    return DisplaySize{1 + columns % 100, 1 + rows % 30};
  };
  const DisplaySize display = sizeOf(data[1], data[2]);
  std::string input;
  std::vector<std::pair<std::size_t, test::ConsoleEvent>> events;
  using Kind = test::ConsoleEvent::Kind;
  for (std::size_t i = 3; i < size; ++i) {
    switch (data[i]) {
      case 0xFE:
        if (i + 2 < size)
          events.push_back({input.size(), {Kind::Resize, sizeOf(data[i + 1], data[i + 2])}});
        i += 2;
        break;
      case 0xFD:
        events.push_back({input.size(), {Kind::Continue}});
        break;
      case 0xFC:
        events.push_back({input.size(), {Kind::Interrupt}});
        break;
      case 0xFB:
        events.push_back({input.size(), {Kind::Silence}});
        break;
      case 0xFA:
        events.push_back({input.size(), {Kind::Stop}});
        break;
      default:
        input += static_cast<char>(data[i]);
    }
  }
  test::ScriptedConsoleIo io(fromTerminal, toTerminal, true, input, display);
  io.teletypeDisplay = (data[0] & 4) != 0;
  io.utf8 = (data[0] & 8) == 0;
  for (const auto& [at, event] : events) io.at(at, event);
  Console console(io);
  ScreenOracle oracle(display.rows, display.columns);
  const bool screen = !io.teletypeDisplay;
  const bool echoes = fromTerminal || toTerminal;
  const auto check = [&] {
    if (!screen) return;
    oracle.follow(io);
    checkScreen(console, oracle);
    if (echoes && console.editing() != nullptr)
      checkEcho(*console.editing(), toTerminal ? "Q? " : "", *console.screen(), oracle);
  };
  io.beforeRead = check;
  console.clearScreen();
  try {
    while (true) {
      const std::string value = console.askLine("Q");
      require(value.size() <= LineEditor::kMaxLength, "a reply within the limit");
      check();
    }
  } catch (const RunFailure& failure) {
    require(failure.number() == failures::kInputPastEndOfFile, "only the input running out");
  } catch (const RunBreak&) {
  }
  check();
  if (io.teletypeDisplay) {
    require(io.display.find('\x1b') == std::string::npos,
            "no escape sequence on a teletype display");
  }
}

}  // namespace kelpra::fuzz
