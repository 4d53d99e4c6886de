// Measures the whole program against the floor of what a conversion must cost: a process
// that reads the input once and writes as many bytes as the conversion, in 64 KiB blocks.
// Both are timed as the CPU time of the whole process (user and system), in alternating
// pairs, and the median of the pairs' ratios is printed for a tiny, a middling, a large and a
// huge image, with the program's peak memory. Then the archive: a directory of about a
// thousand programs shaped like real ones, each converted by a run of its own to a new
// NAME.bas beside it, its replies from a pipe as a script gives them, against the same loop of
// the floor; the children's CPU time of each loop, the loops alternating. Last the same
// archive by one run of the program over the whole folder (kelpra -e) to a new NAME.BAS beside
// each file, against one process of the floor that reads each file and writes as many bytes
// to the same name.
//
// Usage: kelpra_bench PATH-TO-KELPRA PATH-TO-COPY-FLOOR PATH-TO-MEASURED-RUN

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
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

// Runs the command to its end in the working directory, with the bytes on a pipe as its
// standard input and its output to nothing, in a session of its own, and gives its CPU time.
double spawnTimed(const std::vector<std::string>& command, std::string_view input) {
  std::vector<std::string> words = command;
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  int pipe[2];
  if (::pipe(pipe) != 0) std::exit(1);
  if (::write(pipe[1], input.data(), input.size()) != static_cast<ssize_t>(input.size())) {
    std::exit(1);
  }
  ::close(pipe[1]);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe[0], STDIN_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe[0]);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  pid_t child = -1;
  const int spawned = ::posix_spawn(&child, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(pipe[0]);
  int status = 1;
  rusage usage{};
  if (spawned == 0) ::wait4(child, &status, 0, &usage);
  if (spawned != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "kelpra_bench: %s failed\n", command[0].c_str());
    std::exit(1);
  }
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The sizes of the real programs, as quantiles from the smallest to the largest: an archive's
// sizes are drawn between them.
constexpr double kSizeQuantiles[] = {112, 600, 1043, 1900, 2960, 4100, 5333, 8500, 30202};

// The program images of an archive: names as a collection numbers them, sizes as real
// programs have them.
std::vector<std::pair<std::string, std::string>> makeArchive(std::size_t files) {
  std::mt19937 random(7);
  std::vector<std::pair<std::string, std::string>> archive;
  constexpr std::size_t kSteps = std::size(kSizeQuantiles) - 1;
  for (std::size_t i = 0; i < files; ++i) {
    const double at = std::uniform_real_distribution<double>(0, kSteps)(random);
    const auto step = std::min(static_cast<std::size_t>(at), kSteps - 1);
    const double size =
        kSizeQuantiles[step] +
        (at - static_cast<double>(step)) * (kSizeQuantiles[step + 1] - kSizeQuantiles[step]);
    char name[32];
    std::snprintf(name, sizeof name, "PROG%04zu", i);
    archive.emplace_back(name, makeImage(static_cast<std::size_t>(size)));
  }
  return archive;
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
      {"64 MiB", makeImage(64 * 1024 * 1024), 11, 3.0},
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
    std::printf("%8s %9zu %9zu %11.3f %11.3f %7.2f %6.2f %10ld %s\n", measure.what,
                input.transfers().size() + 1, output.transfers().size() + 1,
                median(programTimes) * 1e3, median(floorTimes) * 1e3, ratio, measure.goal, peak,
                ratio <= measure.goal ? "" : "(over the goal)");
  }
  std::printf(
      "\nreads and writes: the run's transfers of the input and the output; ratio: the median\n"
      "over the pairs of the program's CPU time to the floor's. Peak memory should not grow\n"
      "with the image.\n");

  // The archive, converted where it lies.
  constexpr std::size_t kArchiveFiles = 1000;
  constexpr int kArchivePairs = 7;
  constexpr double kArchiveGoal = 1.25;
  const std::string archiveDirectory = directory + "/archive";
  std::filesystem::create_directory(archiveDirectory);
  const auto archive = makeArchive(kArchiveFiles);
  std::vector<std::string> outputSizes;
  for (const auto& [name, image] : archive) {
    std::ofstream(archiveDirectory + "/" + name + ".VZ", std::ios::binary) << image;
    const MemoryFile input(image);
    const MemoryFile output{std::string(kelpra::kHeaderLine)};
    kelpra::detokenise(input, output);
    outputSizes.push_back(std::to_string(output.bytes().size()));
  }
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(archiveDirectory);
  std::vector<double> programLoops;
  std::vector<double> floorLoops;
  std::vector<double> archiveRatios;
  for (int pair = 0; pair < kArchivePairs; ++pair) {
    double programSeconds = 0;
    for (const auto& [name, image] : archive) {
      programSeconds += spawnTimed({program}, name + ".VZ\r\n" + name + ".bas\r\n");
    }
    double floorSeconds = 0;
    for (std::size_t i = 0; i < archive.size(); ++i) {
      const std::string& name = archive[i].first;
      floorSeconds += spawnTimed({floor, name + ".VZ", name + ".copy", outputSizes[i]}, "");
    }
    // Each run of the next pair makes its output anew.
    for (const auto& [name, image] : archive) {
      std::filesystem::remove(name + ".bas");
      std::filesystem::remove(name + ".copy");
    }
    programLoops.push_back(programSeconds);
    floorLoops.push_back(floorSeconds);
    archiveRatios.push_back(programSeconds / std::max(floorSeconds, 1e-6));
  }

  // The archive by one run over the folder, against one process of the floor.
  constexpr int kEachPairs = 15;
  constexpr double kEachGoal = 1.3;
  std::vector<std::string> eachRun = {program, "-e"};
  std::vector<std::string> floorRun = {floor};
  for (std::size_t i = 0; i < archive.size(); ++i) {
    const std::string& name = archive[i].first;
    eachRun.push_back(name + ".VZ");
    floorRun.insert(floorRun.end(), {name + ".VZ", name + ".BAS", outputSizes[i]});
  }
  const auto removeOutputs = [&] {
    for (const auto& [name, image] : archive) std::filesystem::remove(name + ".BAS");
  };
  std::vector<double> eachTimes;
  std::vector<double> floorTimes;
  std::vector<double> eachRatios;
  for (int pair = 0; pair < kEachPairs; ++pair) {
    removeOutputs();
    const Cost run = runProcess(runner, eachRun, archiveDirectory, "/dev/null");
    removeOutputs();
    const Cost copy = runProcess(runner, floorRun, archiveDirectory, "/dev/null");
    eachTimes.push_back(run.cpuSeconds);
    floorTimes.push_back(copy.cpuSeconds);
    eachRatios.push_back(run.cpuSeconds / std::max(copy.cpuSeconds, 1e-6));
  }
  std::filesystem::current_path(previous);
  const double archiveRatio = median(archiveRatios);
  std::printf("\n%8s %9s %11s %11s %7s %6s\n", "archive", "files", "program ms", "floor ms",
              "ratio", "goal");
  std::printf("%8s %9zu %11.1f %11.1f %7.2f %6.2f %s\n", "", archive.size(),
              median(programLoops) * 1e3, median(floorLoops) * 1e3, archiveRatio, kArchiveGoal,
              archiveRatio <= kArchiveGoal ? "" : "(over the goal)");
  std::printf(
      "\narchive: one run for each file of one directory, NAME.VZ to a new NAME.bas, its replies\n"
      "from a pipe; floor: the copy floor for each file. Each loop's time is its children's CPU\n"
      "time, the loops alternating; ratio: the median over the pairs.\n");
  const double eachRatio = median(eachRatios);
  std::printf("\n%8s %9s %11s %11s %7s %6s\n", "-e", "files", "program ms", "floor ms", "ratio",
              "goal");
  std::printf("%8s %9zu %11.1f %11.1f %7.2f %6.1f %s\n", "", archive.size(),
              median(eachTimes) * 1e3, median(floorTimes) * 1e3, eachRatio, kEachGoal,
              eachRatio <= kEachGoal ? "" : "(over the goal)");
  std::printf(
      "\n-e: one run of kelpra -e over the same directory, each NAME.VZ to a new NAME.BAS;\n"
      "floor: one process of the copy floor over the same files and names. The CPU time of\n"
      "each process, the two alternating; ratio: the median over the pairs.\n");
  std::filesystem::remove_all(directory);
  return 0;
}
