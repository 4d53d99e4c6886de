#include "converter/detokeniser.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>

#include "converter/vz_image.h"
#include "core/run_failure.h"
#include "core/terminating_signal.h"

namespace kelpra {

namespace {

constexpr unsigned char kQuote = 34;
constexpr unsigned char kTab = 188;
constexpr std::string_view kLineEnd = "\r\n";
// The most text one byte gives: a seven-letter keyword and its blank.
constexpr std::size_t kLongestText = 8;
// The most text one line number gives: five digits and a blank.
constexpr std::size_t kLongestLineNumberText = 6;
constexpr std::int64_t kWindowSize = kBlockSize;
constexpr std::size_t kRunSize = kBlockSize;

// Offsets are counted exactly; one beyond the valid range is refused by the transfer itself.
Offset toOffset(std::int64_t offset) {
  return static_cast<Offset>(std::min<std::int64_t>(offset, std::numeric_limits<Offset>::max()));
}

// Writes the line-number text at `at` and gives the place after it.
inline char* putLineNumberText(char* at, unsigned number) {
  // The digits two at a time: "00" to "99".
  static constexpr char kPairs[] =
      "0001020304050607080910111213141516171819202122232425262728293031323334353637383940414243"
      "4445464748495051525354555657585960616263646566676869707172737475767778798081828384858687"
      "888990919293949596979899";
  const int digits = number < 10      ? 1
                     : number < 100   ? 2
                     : number < 1000  ? 3
                     : number < 10000 ? 4
                                      : 5;
  char* digit = at + digits;
  *digit = ' ';
  for (; number >= 100; number /= 100) {
    digit -= 2;
    std::memcpy(digit, kPairs + 2 * (number % 100), 2);
  }
  if (number >= 10) {
    std::memcpy(digit - 2, kPairs + 2 * number, 2);
  } else {
    digit[-1] = static_cast<char>('0' + number);
  }
  return at + digits + 1;
}

// What a terminator gives first: the line ends, and the string state with it (each line is
// tokenised on its own: a string left open ends with its line). Writes at `at` and gives the
// place after it; the next record's line-number text follows.
char* putLineEnd(char* at, bool& inString) {
  inString = false;
  std::memcpy(at, kLineEnd.data(), kLineEnd.size());
  return at + kLineEnd.size();
}

// The text of every text byte in both string states, as translateByte gives it, so that the
// walk looks each byte up instead of translating it again. Each text is kept as the eight
// bytes of one word, copied in one move, and its size.
class TextTable {
 public:
  explicit TextTable(const KeywordTable& keywords) {
    std::string text;
    for (const bool inString : {false, true}) {
      for (int byte = 1; byte < 256; ++byte) {
        bool state = inString;
        translateByte(static_cast<unsigned char>(byte), state, keywords, text);
        const unsigned entry = (inString ? kInString : 0) | byte;
        std::memcpy(&words_[entry], text.data(), text.size());
        sizes_[entry] = static_cast<std::uint8_t>(text.size());
      }
    }
    for (int byte = 0; byte < 256; ++byte) codes_[byte] = static_cast<std::uint16_t>(byte);
    codes_[kQuote] |= kInString;
  }

  // Copies the texts of the bytes to `at` up to the first terminator, and gives how many
  // bytes came before it; the string state follows the double quotes. Room for kLongestText
  // bytes per byte must be there.
  std::size_t put(const unsigned char* const bytes, char*& at, bool& inString) const {
    const unsigned char* byte = bytes;
    // Kept apart from the caller's, so that the texts written cannot be taken to change it.
    char* text = at;
    // No branch on the quotes: each quote flips the state, which is part of the entry.
    unsigned state = inString ? kInString : 0;
    for (; *byte != kTerminator; ++byte) {
      // The byte's code holds the byte and the flip of the double quote: the entry, in the
      // state after the byte, is one xor away.
      const unsigned entry = state ^ codes_[*byte];
      state = entry & kInString;
      std::memcpy(text, &words_[entry], kLongestText);
      text += sizes_[entry];
    }
    at = text;
    inString = state != 0;
    return static_cast<std::size_t>(byte - bytes);
  }

 private:
  static_assert(sizeof(std::uint64_t) == kLongestText);
  // The entries of the string state come after those outside strings.
  static constexpr unsigned kInString = 256;

  std::uint64_t words_[512] = {};
  std::uint8_t sizes_[512] = {};
  // Each byte with what it does to the state: the double quote flips it.
  std::uint16_t codes_[256] = {};
};

// The text on its way to the output, collected into runs that are each handed on by one
// write, at the offset right after the run before. A run ends at a multiple of the run size
// in the file, so that every write but the first and the last covers whole blocks of it: a
// text that reaches past that end is split, and its rest begins the next run.
class OutputRuns {
 public:
  OutputRuns(const ByteSink& output, std::int64_t offset)
      : output_(output), offset_(offset), run_(new char[kRunSize + kSpill]) {}

  void putLineNumber(unsigned number) {
    if (roomLeft() < kLongestLineNumberText) handOn();
    wroteTo(putLineNumberText(next(), number));
  }
  // A text shorter than a run, at the start.
  void putText(std::string_view text) {
    std::copy(text.begin(), text.end(), next());
    used_ += text.size();
  }
  void putLineEnd(bool& inString) {
    if (roomLeft() < kLineEnd.size()) handOn();
    wroteTo(kelpra::putLineEnd(next(), inString));
  }

  // For writing into the run directly: the place where the next text goes, the room left
  // behind it (kLongestText bytes more may be written past that room, and are not kept),
  // and the end of what was written.
  char* next() { return run_.get() + used_; }
  std::size_t roomLeft() const { return capacity() + kLongestText - used_; }
  void wroteTo(char* end) { used_ = static_cast<std::size_t>(end - run_.get()); }

  // Writes all that is still collected; the call site is the caller's.
  void finish(CallSite site = CallSite::current()) {
    while (used_ != 0) handOn(site);
  }

  // After the walk was cut short: writes all that is still collected, unless the output
  // itself refused a write. A failure now is not raised: the one that cut the walk short is.
  void finishAfterCut(CallSite site = CallSite::current()) {
    if (refused_) return;
    try {
      finish(site);
    } catch (const RunFailure&) {
    }
  }

  // Writes the run collected so far, if any, up to the end of its block; the call site is
  // the caller's.
  void handOn(CallSite site = CallSite::current()) {
    if (used_ == 0) return;
    const std::size_t size = std::min(used_, capacity());
    try {
      output_.writeAt(toOffset(offset_), std::string_view(run_.get(), size), site);
    } catch (...) {
      refused_ = true;
      throw;
    }
    offset_ += static_cast<std::int64_t>(size);
    used_ -= size;
    std::memmove(run_.get(), run_.get() + size, used_);
  }

 private:
  // Past the run's end: the rest of a split text, and the tail of the last word copied.
  static constexpr std::size_t kSpill = 2 * kLongestText;

  // The bytes from the run's start to the end of its block in the file.
  std::size_t capacity() const {
    return kRunSize - static_cast<std::size_t>(offset_ % static_cast<std::int64_t>(kRunSize));
  }

  const ByteSink& output_;
  std::int64_t offset_;
  std::unique_ptr<char[]> run_;
  std::size_t used_ = 0;
  // A write of the output failed.
  bool refused_ = false;
};

// The input read ahead in windows, each one read, so that every byte is read once. Before a
// window is read, a terminating signal ends the walk.
class InputWindows {
 public:
  InputWindows(const ByteSource& input, std::int64_t length) : input_(input), length_(length) {}

  // The bytes from the offset (below the length) to the end of its window, or to the length.
  // They are the walk's to mark: a byte changed must be put back before the next call.
  std::pair<unsigned char*, std::size_t> from(std::int64_t offset) {
    if (offset < start_ || offset >= end_) load(offset, 1);
    auto* const bytes = reinterpret_cast<unsigned char*>(window_.data());
    return {bytes + (offset - start_), static_cast<std::size_t>(std::min(end_, length_) - offset)};
  }

  // The byte at any offset from the current window on; past the length it reads as 0.
  unsigned char at(std::int64_t offset) {
    if (offset < start_ || offset >= end_) load(offset, kLineNumberSize);
    return static_cast<unsigned char>(window_[static_cast<std::size_t>(offset - start_)]);
  }

 private:
  // A window from the offset to the length, but at least `least` bytes and at most a whole
  // window; places past the length read as 0.
  void load(std::int64_t offset, std::int64_t least) {
    raiseIfTerminatingSignal();
    // No window reaches past the last offset: the walk meets the end of the offsets as a read
    // there, which fails.
    const std::int64_t size =
        std::min(std::clamp(length_ - offset, least, kWindowSize),
                 std::max<std::int64_t>(std::int64_t{kLastOffset} + 1 - offset, 1));
    window_.resize(static_cast<std::size_t>(size));
    input_.readAt(toOffset(offset), window_);
    start_ = offset;
    end_ = offset + size;
  }

  const ByteSource& input_;
  const std::int64_t length_;
  std::string window_;
  std::int64_t start_ = 0;
  std::int64_t end_ = 0;
};

}  // namespace

std::string lineNumberText(unsigned number) {
  char text[kLongestLineNumberText];
  return std::string(text, putLineNumberText(text, number));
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
  // Graphics characters become "~"; an inverse character becomes its plain one: 192 to 223
  // are "@", the capital letters and "[ \ ] ^ _", 224 to 255 the blank to "?".
  if (code >= 128 && code <= 191) {
    code = '~';
  } else if (code >= 192 && code <= 223) {
    code -= 128;
  } else if (code >= 224) {
    code -= 192;
  }
  text.push_back(static_cast<char>(code));
}

namespace {

// The walk itself, from the first line number to the input's length, into the runs.
void walk(const ByteSource& input, const TextTable& texts, OutputRuns& out) {
  out.putLineNumber(lineNumberAt(input, kFirstLineNumberOffset));
  const std::int64_t length = input.length();
  InputWindows in(input, length);
  bool inString = false;
  std::int64_t offset = kFirstTextOffset;
  while (offset < length) {
    const auto [first, size] = in.from(offset);
    unsigned char* byte = first;
    unsigned char* const end = first + size;
    // The bytes of the window, as many at a time as the run holds: a terminator stands in
    // for the byte where they must stop, and the byte is put back afterwards. The stop may be
    // the place behind the window, where its string keeps the null that ends it: the sentinel
    // may stand there only because it is that very null. Each input byte gives at most
    // kLongestText bytes of text, a terminator with its link and line number fewer than its
    // five.
    static_assert(kTerminator == '\0', "the sentinel behind the window is the string's null");
    while (byte != end && *byte != kTerminator) {
      const auto room = out.roomLeft() / kLongestText;
      if (room == 0) {
        out.handOn();
        continue;
      }
      unsigned char* const stop = byte + std::min(room, static_cast<std::size_t>(end - byte));
      const unsigned char kept = *stop;
      *stop = kTerminator;
      char* at = out.next();
      while (true) {
        byte += texts.put(byte, at, inString);
        // A terminator whose next record starts before the stop: the line ends here and
        // the walk goes on. A terminator nearer the stop, and the stop, are left to the
        // rest of the walk.
        if (stop - byte < kTerminatorToRecordText) break;
        at = putLineNumberText(
            putLineEnd(at, inString),
            lineNumberOf(byte[kTerminatorToLineNumber], byte[kTerminatorToLineNumber + 1]));
        byte += kTerminatorToRecordText;
      }
      *stop = kept;
      out.wroteTo(at);
    }
    offset += byte - first;
    if (byte == end) continue;

    // A terminator whose next record's number may lie in the next window.
    out.putLineEnd(inString);
    const unsigned char low = in.at(offset + kTerminatorToLineNumber);
    const unsigned char high = in.at(offset + kTerminatorToLineNumber + 1);
    out.putLineNumber(lineNumberOf(low, high));
    offset += kTerminatorToRecordText;
  }
}

}  // namespace

namespace {

// The walk into runs that start at the output's offset with the text given.
void walkFrom(const ByteSource& input, const ByteSink& output, std::string_view first) {
  // Made once for the process: a run over many small files makes it once, not for each.
  static constexpr KeywordTable keywords;
  static const TextTable texts(keywords);
  OutputRuns out(output, static_cast<std::int64_t>(kHeaderLine.size() - first.size()));
  out.putText(first);
  try {
    walk(input, texts, out);
  } catch (...) {
    // Whatever cuts the walk short (a failed read, the end of the offsets), the text
    // translated before it is written first, unless the output refuses it (as it does every
    // write once a terminating signal has come).
    out.finishAfterCut();
    throw;
  }
  out.finish();
}

}  // namespace

void detokenise(const ByteSource& input, const ByteSink& output) {
  walkFrom(input, output, {});
}

void detokeniseWithHeader(const ByteSource& input, const ByteSink& output) {
  walkFrom(input, output, kHeaderLine);
}

}  // namespace kelpra
