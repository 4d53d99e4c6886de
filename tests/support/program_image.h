#pragma once

#include <string>
#include <string_view>

#include "converter/vz_image.h"

namespace kelpra::test {

// A .VZ program image built record by record along the layout's named offsets. The links
// hold the addresses of the records as the machine would have them.
class ProgramImage {
 public:
  // The header, with the type byte of a BASIC program unless another is given.
  explicit ProgramImage(unsigned char type = kBasicProgramType);

  // A line record: link, line number, the text bytes (none of them 0) and the terminator.
  ProgramImage& line(unsigned number, std::string_view text);
  // The end link of two zero bytes, where the next record's link would stand.
  ProgramImage& endLink();
  // Bytes as they are, for records cut short and bytes behind the end link.
  ProgramImage& raw(std::string_view bytes);

  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// The bytes of the values, for byte strings written as numbers.
std::string bytesOf(std::initializer_list<int> values);

// A BASIC program image of one line, 10 PRINT "HI", and the text it converts to.
std::string smallImage();
inline constexpr std::string_view kSmallImageText = "10 PRINT  \"HI\"\r\n0 ";

}  // namespace kelpra::test
