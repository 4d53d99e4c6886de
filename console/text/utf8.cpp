#include "console/text/utf8.h"

namespace kelpra {

namespace {

// The byte count of an encoding that starts with the byte, 0 when no encoding of two bytes
// or more can start with it.
std::size_t sizeFromLead(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// The range of the second byte: narrower after the leads whose next byte could otherwise
// make an overlong form, a surrogate or a code point above U+10FFFF.
bool validSecond(unsigned char lead, unsigned char second) {
  switch (lead) {
    case 0xE0:
      return second >= 0xA0 && second <= 0xBF;
    case 0xED:
      return second >= 0x80 && second <= 0x9F;
    case 0xF0:
      return second >= 0x90 && second <= 0xBF;
    case 0xF4:
      return second >= 0x80 && second <= 0x8F;
    default:
      return second >= 0x80 && second <= 0xBF;
  }
}

// How many of the bytes, from the first, can stand in one encoding (at most its size).
std::size_t validPrefix(std::string_view bytes, std::size_t size) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  std::size_t valid = 1;
  while (valid < size && valid < bytes.size()) {
    const auto next = static_cast<unsigned char>(bytes[valid]);
    const bool ok = valid == 1 ? validSecond(lead, next) : next >= 0x80 && next <= 0xBF;
    if (!ok) break;
    ++valid;
  }
  return valid;
}

}  // namespace

std::optional<Utf8Character> decodeMultibyte(std::string_view text, std::size_t at) {
  if (at >= text.size()) return std::nullopt;
  const std::string_view bytes = text.substr(at);
  const std::size_t size = sizeFromLead(static_cast<unsigned char>(bytes[0]));
  if (size == 0 || validPrefix(bytes, size) != size) return std::nullopt;
  char32_t codePoint = static_cast<unsigned char>(bytes[0]) & (0x7F >> size);
  for (std::size_t i = 1; i < size; ++i) {
    codePoint = (codePoint << 6) | (static_cast<unsigned char>(bytes[i]) & 0x3F);
  }
  return Utf8Character{codePoint, size};
}

bool isIncompleteMultibyte(std::string_view bytes) {
  if (bytes.empty()) return false;
  const std::size_t size = sizeFromLead(static_cast<unsigned char>(bytes[0]));
  return size > bytes.size() && validPrefix(bytes, size) == bytes.size();
}

void appendUtf8(std::string& out, char32_t codePoint) {
  const auto byte = [&](unsigned value) { out.push_back(static_cast<char>(value)); };
  if (codePoint < 0x80) {
    byte(codePoint);
  } else if (codePoint < 0x800) {
    byte(0xC0 | (codePoint >> 6));
    byte(0x80 | (codePoint & 0x3F));
  } else if (codePoint < 0x10000) {
    byte(0xE0 | (codePoint >> 12));
    byte(0x80 | ((codePoint >> 6) & 0x3F));
    byte(0x80 | (codePoint & 0x3F));
  } else {
    byte(0xF0 | (codePoint >> 18));
    byte(0x80 | ((codePoint >> 12) & 0x3F));
    byte(0x80 | ((codePoint >> 6) & 0x3F));
    byte(0x80 | (codePoint & 0x3F));
  }
}

}  // namespace kelpra
