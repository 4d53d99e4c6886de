// The copy floor: reads each input once and writes the given number of bytes to its output,
// both in blocks of the walk's size (64 KiB), one file after the other in one process.
// Usage: copy_floor INPUT OUTPUT BYTES [INPUT OUTPUT BYTES]...
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include "converter/detokeniser.h"

namespace {

constexpr long kBlock = static_cast<long>(kelpra::kBlockSize);
char gBlock[kBlock];

bool copy(const char* input, const char* output, long bytes) {
  const int in = ::open(input, O_RDONLY);
  const int out = ::open(output, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (in < 0 || out < 0) return false;
  while (::read(in, gBlock, kBlock) > 0) {
  }
  for (long left = bytes; left > 0; left -= kBlock) {
    if (::write(out, gBlock, left < kBlock ? left : kBlock) < 0) return false;
  }
  ::close(in);
  return ::close(out) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || (argc - 1) % 3 != 0) return 2;
  for (int i = 1; i < argc; i += 3) {
    if (!copy(argv[i], argv[i + 1], std::atol(argv[i + 2]))) return 1;
  }
  return 0;
}
