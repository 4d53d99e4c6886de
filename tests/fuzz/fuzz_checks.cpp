#include "tests/fuzz/fuzz_checks.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "converter/detokeniser.h"
#include "converter/keyword_table.h"
#include "converter/vz_image.h"
#include "services/console/console.h"
#include "services/console/key_decoder.h"
#include "services/console/line_editor.h"
#include "services/console/reply_parser.h"
#include "tests/support/memory_file.h"
#include "tests/support/scripted_console_io.h"

namespace kelpra::fuzz {

namespace {

void require(bool holds, const char* what) {
  if (!holds) {
    std::fprintf(stderr, "property does not hold: %s\n", what);
    std::abort();
  }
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
      text += static_cast<char>(byte < 219 ? byte - 128 : byte - 192);
    }
  }
  return text;
}

}  // namespace

void checkDetokenise(const std::uint8_t* data, std::size_t size) {
  const std::string image(reinterpret_cast<const char*>(data), size);
  const test::MemoryFile input(image);
  const test::MemoryFile output{std::string(kHeaderLine)};
  detokenise(input, output);
  require(output.bytes() == std::string(kHeaderLine) + expectedText(image),
          "detokenise = the walk");
  require(input.lengthCalls() == 1, "the length taken once");
  // Every byte of the output written once, in order, right behind the header line.
  std::size_t next = kHeaderLine.size();
  for (const auto& transfer : output.transfers()) {
    require(transfer.write && static_cast<std::size_t>(transfer.offset) == next,
            "writes follow each other");
    require(transfer.size <= 64 * 1024, "runs of at most 64 KiB");
    next += transfer.size;
  }
  // Every input byte read at most once, in order.
  std::int64_t read = 0;
  for (const auto& transfer : input.transfers()) {
    require(!transfer.write && transfer.offset >= read, "each byte read once, in order");
    require(transfer.size <= 64 * 1024, "windows of at most 64 KiB");
    read = transfer.offset + static_cast<std::int64_t>(transfer.size);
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
  // The first byte picks terminal or redirected input; 0xFF stands for the wait running out.
  KeyDecoder decoder((data[0] & 1) != 0);
  for (std::size_t i = 1; i < size; ++i) {
    if (data[i] == 0xFF) {
      decoder.timeout();
      require(!decoder.pending(), "no sequence left after the wait");
    } else if (const auto key = decoder.feed(data[i])) {
      require(!decoder.pending() || key->kind == KeyKind::Escape, "a key ends its sequence");
      if (key->kind == KeyKind::Character) {
        require(key->byte >= 32, "characters are printable");
      }
    }
  }
}

void checkLineEditor(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return;
  // The first bytes pick the channels and the display's size.
  const bool fromTerminal = (data[0] & 1) != 0;
  const bool toTerminal = (data[0] & 2) != 0;
  const DisplaySize display{1 + data[1] % 100, 1 + data[2] % 30};
  test::ScriptedConsoleIo io(fromTerminal, toTerminal, true,
                             std::string(reinterpret_cast<const char*>(data) + 3, size - 3),
                             display);
  Console console(io);
  console.clearScreen();
  try {
    while (true) {
      const std::string value = console.askLine("Q");
      require(value.size() <= LineEditor::kMaxLength, "a reply within the limit");
      const DisplayModel& model = console.display();
      require(model.row() >= 1 && model.row() <= model.textRows(), "the cursor's row");
      require(model.column() >= 1 && model.column() <= model.width() + 1, "the cursor's column");
    }
  } catch (const RunFailure& failure) {
    require(failure.number() == 62, "only the input running out");
  } catch (const RunBreak&) {
  }
}

}  // namespace kelpra::fuzz
