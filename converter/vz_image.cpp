#include "converter/vz_image.h"

#include <string>

namespace kelpra {

unsigned lineNumberAt(const ByteSource& input, Offset offset) {
  std::string low(1, '\0');
  std::string high(1, '\0');
  input.readAt(offset, low);
  // The first read refuses every offset past the last valid one, so this cannot overflow.
  input.readAt(offset + 1, high);
  return lineNumberOf(static_cast<unsigned char>(low[0]), static_cast<unsigned char>(high[0]));
}

bool isBasicProgram(const ByteSource& input) {
  if (input.length() <= kTypeOffset) return false;
  std::string type(1, '\0');
  input.readAt(kTypeOffset, type);
  return static_cast<unsigned char>(type[0]) == kBasicProgramType;
}

}  // namespace kelpra
