// Measures the whole program against the floor that unbuffered transfers set: converting an
// image costs one positioned read per input byte and one positioned write per output piece,
// and the translation and the dialogue should be invisible next to those system calls.
//
// Usage: kelpra_bench PATH-TO-KELPRA
// Prints, for images of 1 KiB to 1 MiB, the program's time and peak memory, and for 64 KiB
// the baseline that makes only the reads and writes, with their ratio.

#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "converter/detokeniser.h"
#include "converter/keyword_table.h"
#include "converter/vz_image.h"

namespace {

using Clock = std::chrono::steady_clock;

// A program image of about the given size: lines of keywords, names, numbers and strings
// with graphics and inverse characters, as real programs have them.
std::string makeImage(std::size_t size) {
  std::mt19937 random(42);
  std::string image(24, '\0');
  image[21] = static_cast<char>(kelpra::kBasicProgramType);
  unsigned line = 10;
  while (image.size() + 40 < size) {
    image += "\x01\x01";
    image += static_cast<char>(line & 0xFF);
    image += static_cast<char>(line >> 8);
    line += 10;
    const std::size_t length = 8 + random() % 50;
    for (std::size_t i = 0; i < length; ++i) {
      const unsigned kind = random() % 10;
      if (kind < 3) {
        image += static_cast<char>(128 + random() % 123);  // a keyword
      } else if (kind == 3) {
        image += '"';
        for (unsigned j = random() % 8; j > 0; --j)
          image += static_cast<char>(128 + random() % 128);
        image += '"';
      } else {
        image += static_cast<char>('A' + random() % 26);
      }
    }
    image += '\0';
  }
  image += std::string(2, '\0');
  return image;
}

struct Run {
  double seconds;
  long peakKilobytes;
};

// One run of the program converting in.vz to out.bas in the directory.
Run runProgram(const std::string& program, const std::string& directory) {
  const std::string replies = directory + "/replies";
  { std::ofstream(replies, std::ios::binary) << "in.vz\r\nout.bas\r\n"; }
  const auto start = Clock::now();
  const pid_t child = ::fork();
  if (child == 0) {
    ::setsid();
    const int in = ::open(replies.c_str(), O_RDONLY);
    const int out = ::open("/dev/null", O_WRONLY);
    if (in < 0 || out < 0 || ::chdir(directory.c_str()) != 0) ::_exit(126);
    ::dup2(in, STDIN_FILENO);
    ::dup2(out, STDOUT_FILENO);
    ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "kelpra_bench: the program failed (status %d)\n", status);
    std::exit(1);
  }
  return {seconds, usage.ru_maxrss};
}

// The transfers a conversion must make: the offset and length of each read and each write.
struct Transfer {
  bool write;
  std::int64_t offset;
  std::string bytes;
};

std::vector<Transfer> transfersOf(const std::string& image) {
  const kelpra::KeywordTable keywords;
  std::vector<Transfer> transfers;
  std::int64_t out = static_cast<std::int64_t>(kelpra::kHeaderLine.size());
  const auto put = [&](std::string text) {
    const auto length = static_cast<std::int64_t>(text.size());
    transfers.push_back({true, out, std::move(text)});
    out += length;
  };
  const auto get = [&](std::int64_t offset) {
    transfers.push_back({false, offset, std::string(1, '\0')});
    return offset < static_cast<std::int64_t>(image.size())
               ? static_cast<unsigned char>(image[static_cast<std::size_t>(offset)])
               : 0u;
  };
  const auto number = [&](std::int64_t offset) { return get(offset) + 256 * get(offset + 1); };
  transfers.push_back({true, 0, std::string(kelpra::kHeaderLine)});
  put(kelpra::lineNumberText(number(26)));
  bool inString = false;
  std::string text;
  for (std::int64_t offset = 28; offset < static_cast<std::int64_t>(image.size()); ++offset) {
    const unsigned byte = get(offset);
    if (byte == 0) {
      put("\r\n");
      inString = false;
      put(kelpra::lineNumberText(number(offset + 3)));
      offset += 4;
    } else {
      kelpra::translateByte(static_cast<unsigned char>(byte), inString, keywords, text);
      put(text);
    }
  }
  return transfers;
}

// Only the positioned transfers, one system call each, on files in the directory.
double runBaseline(const std::vector<Transfer>& transfers, const std::string& directory) {
  const std::string output = directory + "/baseline.bas";
  ::unlink(output.c_str());
  const auto start = Clock::now();
  const int in = ::open((directory + "/in.vz").c_str(), O_RDONLY);
  const int out = ::open(output.c_str(), O_RDWR | O_CREAT, 0644);
  char byte;
  for (const auto& transfer : transfers) {
    if (transfer.write) {
      if (::pwrite(out, transfer.bytes.data(), transfer.bytes.size(), transfer.offset) < 0) break;
    } else if (::pread(in, &byte, 1, transfer.offset) < 0) {
      break;
    }
  }
  ::close(in);
  ::close(out);
  return std::chrono::duration<double>(Clock::now() - start).count();
}

template <typename F>
double median(int runs, F measure) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) times.push_back(measure());
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kelpra_bench PATH-TO-KELPRA\n");
    return 2;
  }
  const std::string program = std::filesystem::absolute(argv[1]);
  const char* base = getenv("TMPDIR");
  std::string directory =
      std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/kelpra-bench-XXXXXX";
  if (::mkdtemp(directory.data()) == nullptr) return 1;

  std::printf("%10s %12s %12s %14s\n", "image", "program ms", "us per KiB", "peak KiB");
  double program64 = 0;
  long peak1 = 0;
  long peak1024 = 0;
  std::vector<double> perKilobyte;
  for (const std::size_t kilobytes : {1, 16, 64, 1024}) {
    const std::string image = makeImage(kilobytes * 1024);
    std::ofstream(directory + "/in.vz", std::ios::binary) << image;
    long peak = 0;
    const int runs = kilobytes >= 1024 ? 3 : 7;
    const double seconds = median(runs, [&] {
      const Run run = runProgram(program, directory);
      peak = std::max(peak, run.peakKilobytes);
      return run.seconds;
    });
    perKilobyte.push_back(seconds * 1e6 / static_cast<double>(kilobytes));
    std::printf("%7zu KiB %12.2f %12.1f %14ld\n", kilobytes, seconds * 1e3, perKilobyte.back(),
                peak);
    if (kilobytes == 1) peak1 = peak;
    if (kilobytes == 64) program64 = seconds;
    if (kilobytes == 1024) peak1024 = peak;
  }

  const std::string image = makeImage(64 * 1024);
  std::ofstream(directory + "/in.vz", std::ios::binary) << image;
  const auto transfers = transfersOf(image);
  const double baseline = median(7, [&] { return runBaseline(transfers, directory); });
  const double ratio = program64 / baseline;
  std::printf(
      "\n64 KiB: program %.2f ms, baseline %.2f ms (%zu transfers), ratio %.3f"
      " (target at most 1.25)\n",
      program64 * 1e3, baseline * 1e3, transfers.size(), ratio);
  std::printf(
      "peak memory: 1 MiB image %ld KiB, 1 KiB image %ld KiB, difference %ld KiB"
      " (target a few KiB)\n",
      peak1024, peak1, peak1024 - peak1);
  std::printf("cost per KiB from 16 KiB to 1 MiB: %.1f to %.1f us (linear when about equal)\n",
              perKilobyte[1], perKilobyte[3]);

  std::filesystem::remove_all(directory);
  return 0;
}
