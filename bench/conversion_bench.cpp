// Measures the whole program against the floor of what a conversion must cost: a process
// that reads the input once and writes as many bytes as the conversion, in 64 KiB blocks.
// Both are timed as the CPU time of the whole process (user and system), in alternating
// pairs, and the median of the pairs' ratios is printed for a tiny, a middling and a large
// image, with the program's peak memory.
//
// Usage: kelpra_bench PATH-TO-KELPRA PATH-TO-COPY-FLOOR PATH-TO-MEASURED-RUN

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "converter/detokeniser.h"
#include "converter/vz_image.h"
#include "tests/support/memory_file.h"
#include "tests/support/program_image.h"

namespace {

using kelpra::test::MemoryFile;
using kelpra::test::ProgramImage;

// An image of about the given size, shaped as the real programs are: lines of about 21
// text bytes, a fifth of them keyword codes, strings with a graphics character now and then
// (3 to 4 in a hundred bytes are double quotes), the rest names, digits and punctuation.
std::string makeImage(std::size_t size) {
  constexpr std::string_view kPunctuation = " =(),;:+-*/0123456789";
  std::mt19937 random(42);
  ProgramImage image;
  unsigned number = 10;
  while (image.bytes().size() + 100 < size) {
    std::string text;
    for (std::size_t i = 2 + random() % 34; i > 0; --i) {
      const unsigned kind = random() % 100;
      if (kind < 18) {
        text += static_cast<char>(128 + random() % 123);  // a keyword
      } else if (kind < 20) {
        text += '"';
        for (unsigned j = random() % 12; j > 0; --j) {
          text += random() % 5 == 0 ? static_cast<char>(128 + random() % 128)
                                    : static_cast<char>('A' + random() % 26);
        }
        text += '"';
      } else if (kind < 60) {
        text += static_cast<char>('A' + random() % 26);
      } else {
        text += kPunctuation[random() % kPunctuation.size()];
      }
    }
    image.line(number, text);
    number = number % 65000 + 10;
  }
  return image.endLink().bytes();
}

struct Cost {
  double cpuSeconds;
  long peakKilobytes;
};

// Runs the command to its end in the directory, in a session of its own, the input from the
// file and the output to nothing, through the measuring runner, and gives its CPU time and
// peak memory.
Cost runProcess(const std::string& runner, const std::vector<std::string>& command,
                const std::string& directory, const std::string& input) {
  std::vector<std::string> words = {runner, directory, input};
  words.insert(words.end(), command.begin(), command.end());
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  int report[2];
  if (::pipe(report) != 0) std::exit(1);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, report[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, report[0]);
  pid_t child = -1;
  const int spawned = ::posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(report[1]);
  char text[64] = {};
  std::size_t got = 0;
  while (got < sizeof text - 1) {
    const ssize_t part = ::read(report[0], text + got, sizeof text - 1 - got);
    if (part <= 0) break;
    got += static_cast<std::size_t>(part);
  }
  ::close(report[0]);
  int status = 1;
  if (spawned == 0) ::waitpid(child, &status, 0);
  Cost cost{};
  if (spawned != 0 || status != 0 ||
      std::sscanf(text, "%lf %ld", &cost.cpuSeconds, &cost.peakKilobytes) != 2) {
    std::fprintf(stderr, "kelpra_bench: %s failed\n", command[0].c_str());
    std::exit(1);
  }
  return cost;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

struct Measure {
  const char* what;
  std::string image;
  int pairs;
  double goal;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr,
                 "usage: kelpra_bench PATH-TO-KELPRA PATH-TO-COPY-FLOOR PATH-TO-MEASURED-RUN\n");
    return 2;
  }
  const std::string program = std::filesystem::absolute(argv[1]);
  const std::string floor = std::filesystem::absolute(argv[2]);
  const std::string runner = std::filesystem::absolute(argv[3]);
  const char* base = std::getenv("TMPDIR");
  std::string directory =
      std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/kelpra-bench-XXXXXX";
  if (::mkdtemp(directory.data()) == nullptr) return 1;
  const std::string replies = directory + "/replies";
  std::ofstream(replies, std::ios::binary) << "in.vz\r\nout.bas\r\n";

  const Measure measures[] = {
      {"37 B", kelpra::test::smallImage(), 101, 1.5},
      {"64 KiB", makeImage(64 * 1024), 61, 2.0},
      {"4 MiB", makeImage(4 * 1024 * 1024), 41, 3.0},
  };
  std::printf("%8s %9s %9s %11s %11s %7s %6s %10s\n", "image", "reads", "writes", "program ms",
              "floor ms", "ratio", "goal", "peak KiB");
  for (const Measure& measure : measures) {
    std::ofstream(directory + "/in.vz", std::ios::binary | std::ios::trunc) << measure.image;
    // What the conversion transfers, and so what the floor must write.
    const MemoryFile input(measure.image);
    const MemoryFile output{std::string(kelpra::kHeaderLine)};
    kelpra::detokenise(input, output);
    const std::string outputSize = std::to_string(output.bytes().size());

    std::vector<double> programTimes;
    std::vector<double> floorTimes;
    std::vector<double> ratios;
    long peak = 0;
    for (int pair = 0; pair < measure.pairs; ++pair) {
      const Cost run = runProcess(runner, {program}, directory, replies);
      const Cost copy =
          runProcess(runner, {floor, "in.vz", "floor.out", outputSize}, directory, "/dev/null");
      programTimes.push_back(run.cpuSeconds);
      floorTimes.push_back(copy.cpuSeconds);
      ratios.push_back(run.cpuSeconds / std::max(copy.cpuSeconds, 1e-6));
      peak = std::max(peak, run.peakKilobytes);
    }
    const double ratio = median(ratios);
    std::printf("%8s %9zu %9zu %11.3f %11.3f %7.2f %6.1f %10ld %s\n", measure.what,
                input.transfers().size() + 1, output.transfers().size() + 1,
                median(programTimes) * 1e3, median(floorTimes) * 1e3, ratio, measure.goal, peak,
                ratio <= measure.goal ? "" : "(over the goal)");
  }
  std::printf(
      "\nreads and writes: the run's transfers of the input and the output; ratio: the median\n"
      "over the pairs of the program's CPU time to the floor's. Peak memory should not grow\n"
      "with the image.\n");
  std::filesystem::remove_all(directory);
  return 0;
}
