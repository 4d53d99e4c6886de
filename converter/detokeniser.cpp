#include "converter/detokeniser.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "converter/vz_image.h"

namespace kelpra {

namespace {

constexpr unsigned char kQuote = 34;
constexpr unsigned char kTab = 188;
constexpr std::string_view kLineEnd = "\r\n";

// Offsets are counted exactly; one beyond the valid range is refused by the transfer itself.
Offset toOffset(std::int64_t offset) {
  return static_cast<Offset>(std::min<std::int64_t>(offset, std::numeric_limits<Offset>::max()));
}

}  // namespace

unsigned lineNumberAt(const ByteFile& input, Offset offset, CallSite site) {
  std::string low(1, '\0');
  std::string high(1, '\0');
  input.readAt(offset, low, site);
  input.readAt(toOffset(std::int64_t{offset} + 1), high, site);
  return static_cast<unsigned char>(low[0]) + 256u * static_cast<unsigned char>(high[0]);
}

std::string lineNumberText(unsigned number) {
  return std::to_string(number) + ' ';
}

void translateByte(unsigned char byte, bool& inString, const KeywordTable& keywords,
                   std::string& text) {
  text.clear();
  if (byte == kQuote) {
    inString = !inString;
  } else if (byte == kTab && !inString) {
    text = keywords.textOf(kTab);
    return;
  }
  if (byte >= KeywordTable::kFirstCode && byte <= KeywordTable::kLastCode && !inString) {
    text = keywords.textOf(byte);
    text += ' ';
    return;
  }
  unsigned code = byte;
  if (code >= 128 && code <= 191) code = '~';
  if (code >= 192 && code <= 218) code -= 128;
  if (code >= 219) code -= 192;
  text.push_back(static_cast<char>(code));
}

void detokenise(const ByteFile& input, const ByteFile& output) {
  const KeywordTable keywords;
  std::int64_t writeOffset = static_cast<std::int64_t>(kHeaderLine.size());
  const auto put = [&](std::string_view text) {
    output.writeAt(toOffset(writeOffset), text);
    writeOffset += static_cast<std::int64_t>(text.size());
  };

  put(lineNumberText(lineNumberAt(input, kFirstLineNumberOffset)));
  const std::int64_t inputLength = input.length();
  bool inString = false;
  std::string byte(1, '\0');
  std::string text;
  for (std::int64_t offset = kFirstTextOffset; offset <= inputLength - 1; ++offset) {
    input.readAt(toOffset(offset), byte);
    const auto b = static_cast<unsigned char>(byte[0]);
    if (b == 0) {
      put(kLineEnd);
      // Each line is tokenised on its own: a string left open ends with its line.
      inString = false;
      put(lineNumberText(lineNumberAt(input, toOffset(offset + kTerminatorToLineNumber))));
      offset += kTerminatorToRecordText;
    } else {
      translateByte(b, inString, keywords, text);
      put(text);
    }
  }
}

}  // namespace kelpra
