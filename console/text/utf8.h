#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kelpra {

// A character encoded in UTF-8 with two bytes or more: its code point and its byte count.
struct Utf8Character {
  char32_t codePoint;
  std::size_t size;
};

// The character whose encoding starts at `at`, when the bytes there are valid UTF-8 of two
// bytes or more: the shortest form, no surrogate, nothing above U+10FFFF.
std::optional<Utf8Character> decodeMultibyte(std::string_view text, std::size_t at);

// True when the bytes begin such an encoding and more bytes could still complete it.
bool isIncompleteMultibyte(std::string_view bytes);

// Appends the UTF-8 encoding of the code point (up to U+10FFFF).
void appendUtf8(std::string& out, char32_t codePoint);

}  // namespace kelpra
