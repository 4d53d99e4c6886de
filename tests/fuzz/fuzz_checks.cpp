#include "tests/fuzz/fuzz_checks.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "converter/detokeniser.h"
#include "converter/keyword_table.h"
#include "converter/vz_image.h"
#include "services/byte_file.h"
#include "services/console.h"
#include "services/key_decoder.h"
#include "services/line_editor.h"
#include "services/reply_parser.h"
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

// A directory of this process's own for the files of the detokenise check.
const std::string& scratchDirectory() {
  static const std::string directory = [] {
    const char* base = getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/kelpra-fuzz-XXXXXX";
    require(mkdtemp(pattern.data()) != nullptr, "a scratch directory");
    return pattern;
  }();
  return directory;
}

}  // namespace

void checkDetokenise(const std::uint8_t* data, std::size_t size) {
  const std::string image(reinterpret_cast<const char*>(data), size);
  const std::string input = scratchDirectory() + "/in.vz";
  const std::string output = scratchDirectory() + "/out.bas";
  {
    const int fd = ::open(input.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    require(fd >= 0 && ::write(fd, image.data(), image.size()) == static_cast<ssize_t>(size),
            "the image written");
    ::close(fd);
    ::unlink(output.c_str());
  }
  FileTable files;
  const ByteFile in = files.openOrCreate(input);
  const ByteFile out = files.openOrCreate(output);
  out.writeAt(0, kHeaderLine);
  detokenise(in, out);
  const auto length = static_cast<std::size_t>(out.length());
  std::string written(length, '\0');
  out.readAt(0, written);
  files.closeAll();
  require(written == std::string(kHeaderLine) + expectedText(image), "detokenise = the walk");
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
