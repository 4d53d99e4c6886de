// The copy floor: reads the input once and writes the given number of bytes to the output,
// both in blocks of the walk's size (64 KiB). Usage: copy_floor INPUT OUTPUT BYTES
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include "converter/detokeniser.h"

namespace {

constexpr long kBlock = static_cast<long>(kelpra::kBlockSize);
char gBlock[kBlock];

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  const int in = ::open(argv[1], O_RDONLY);
  const int out = ::open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (in < 0 || out < 0) return 1;
  while (::read(in, gBlock, kBlock) > 0) {
  }
  for (long left = std::atol(argv[3]); left > 0; left -= kBlock) {
    if (::write(out, gBlock, left < kBlock ? left : kBlock) < 0) return 1;
  }
  ::close(in);
  return ::close(out) == 0 ? 0 : 1;
}
