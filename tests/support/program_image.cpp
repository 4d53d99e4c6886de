/*
 * Builds byte images of BASIC programs for tests by appending to one string: the constructor lays
 * down the header, and the chained calls add records whose links are worked out from the length so
 * far.
 */
#include "tests/support/program_image.h"

namespace kelpra::test {

namespace {

// Where the machine loads the program area.
constexpr unsigned kProgramAddress = 0x7AE9;

void putWord(std::string& bytes, unsigned value) {
  bytes.push_back(static_cast<char>(value & 0xFF));
  bytes.push_back(static_cast<char>((value >> 8) & 0xFF));
}

}  // namespace

ProgramImage::ProgramImage(unsigned char type) : bytes_(kHeaderSize, '\0') {
  bytes_[kTypeOffset] = static_cast<char>(type);
}

ProgramImage& ProgramImage::line(unsigned number, std::string_view text) {
  // The link points just past this record's terminator. In smallImage the record takes 2 + 2 + 6 +
  // 1 = 11 bytes, so its link is 0x7AE9 + 11 = 0x7AF4, stored low byte first as F4 7A.
  const auto next = bytes_.size() + kLinkSize + kLineNumberSize + text.size() + 1;
  putWord(bytes_, kProgramAddress + static_cast<unsigned>(next - kHeaderSize));
  putWord(bytes_, number);
  bytes_ += text;
  bytes_.push_back(static_cast<char>(kTerminator));
  return *this;
}

ProgramImage& ProgramImage::endLink() {
  putWord(bytes_, 0);
  return *this;
}

ProgramImage& ProgramImage::raw(std::string_view bytes) {
  bytes_ += bytes;
  return *this;
}

std::string bytesOf(std::initializer_list<int> values) {
  std::string bytes;
  for (const int value : values) bytes.push_back(static_cast<char>(value));
  return bytes;
}

std::string smallImage() {
  return ProgramImage().line(10, bytesOf({178, ' ', '"', 'H', 'I', '"'})).endLink().bytes();
}

}  // namespace kelpra::test
