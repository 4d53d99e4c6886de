/*
 * Checks the translation of a BASIC program image into text, first single bytes with
 * translateByte, then whole files with detokenise. The file tests build an image in memory, store
 * it in a temporary directory, convert it through a FileTable and compare the output. The header
 * line is written before detokenise runs, because the program text goes behind it. The tests near
 * the end let a write fail and compare a corpus of programs with stored results.
 */
#include "converter/detokeniser.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "converter/vz_image.h"
#include "tests/support/child_process.h"
#include "tests/support/failure_matchers.h"
#include "tests/support/test_files.h"

namespace kelpra {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;

// Keeps zero bytes, at which a string built from a plain C literal would end.
std::string bytes(std::initializer_list<int> values) {
  std::string text;
  for (const int v : values) text.push_back(static_cast<char>(v));
  return text;
}

// A header of 24 bytes with the BASIC type byte.
std::string imageHeader() {
  std::string header(24, '\0');
  header[kTypeOffset] = static_cast<char>(kBasicProgramType);
  return header;
}

// Converts the image as the run does: the header line first, then the walk.
std::string convert(const std::string& image) {
  const TempDir dir;
  writeFile(dir / "in.vz", image);
  FileTable files;
  const ByteFile input = files.openOrCreate(dir / "in.vz");
  const ByteFile output = files.openOrCreate(dir / "out.bas");
  output.writeAt(0, kHeaderLine);
  detokenise(input, output);
  // Closed before the output is read back, so the comparison sees the finished file.
  files.closeAll();
  return readFile(dir / "out.bas");
}

// The program text behind the header line.
std::string programText(const std::string& image) {
  return convert(image).substr(kHeaderLine.size());
}

TEST(TranslateByte, InAndOutOfStrings) {
  const KeywordTable keywords;
  const struct {
    int byte;
    bool inString;
    std::string text;
    bool inStringAfter;
  } cases[] = {
      {'A', false, "A", false},    {127, false, "\x7f", false},   {34, false, "\"", true},
      {34, true, "\"", false},     {178, false, "PRINT ", false}, {134, false, "    ", false},
      {188, false, "TAB(", false}, {188, true, "~", true},        {200, false, "MEM ", false},
      {200, true, "H", true},      {150, true, "~", true},        {128, true, "~", true},
      {191, true, "~", true},      {192, true, "@", true},        {218, true, "Z", true},
      {219, true, "\x1b", true},   {250, true, ":", true},        {255, true, "?", true},
      {251, false, ";", false},    {252, false, "<", false},      {253, false, "=", false},
      {254, false, ">", false},    {255, false, "?", false},      {144, false, "RESTORE ", false},
  };
  for (const auto& c : cases) {
    bool inString = c.inString;
    std::string text;
    // inString goes in and out by reference, so each case starts from its own copy. Byte 200 shows
    // the two meanings: outside a string it is the keyword MEM and a space, inside one it is 'H',
    // 200 - 128 = 72.
    translateByte(static_cast<unsigned char>(c.byte), inString, keywords, text);
    EXPECT_EQ(text, c.text) << c.byte << " in string " << c.inString;
    EXPECT_EQ(inString, c.inStringAfter) << c.byte;
  }
}

TEST(Detokenise, TheWholeSmallImage) {
  const std::string image =
      imageHeader() + bytes({0xE9, 0x7A, 10, 0, 178, 32, 34, 72, 73, 34, 0, 0, 0});
  ASSERT_EQ(image.size(), 37u);
  const std::string output = convert(image);
  EXPECT_EQ(output.size(), 103u);
  EXPECT_EQ(output, std::string(kHeaderLine) + "10 PRINT  \"HI\"\r\n0 ");
}

TEST(Detokenise, RecordsAndTheirEdges) {
  const struct {
    const char* what;
    std::string program;
    std::string text;
  } cases[] = {
      {"string then keyword", bytes({1, 1, 5, 0, 34, 200, 34, 200, 0, 0, 0}), "5 \"H\"MEM \r\n0 "},
      {"graphics in a string", bytes({1, 1, 5, 0, 34, 150, 34, 0, 0, 0}), "5 \"~\"\r\n0 "},
      {"empty record", bytes({1, 1, 7, 0, 0, 0, 0}), "7 \r\n0 "},
      {"line 40000", bytes({1, 1, 0x40, 0x9C, 128, 0, 0, 0}), "40000 END \r\n0 "},
      {"line 65535", bytes({1, 1, 0xFF, 0xFF, 0, 0, 0}), "65535 \r\n0 "},
      {"one byte after the end link", bytes({1, 1, 10, 0, 128, 0, 0, 0, 42}), "10 END \r\n42 "},
      {"text after the end link", bytes({1, 1, 10, 0, 128, 0, 0, 0, 1, 0, 'A', 0}),
       "10 END \r\n1 A\r\n0 "},
      {"no end link", bytes({1, 1, 10, 0, 'A', 'B'}), "10 AB"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(programText(imageHeader() + c.program), c.text) << c.what;
  }
}

TEST(Detokenise, AStringLeftOpenEndsWithItsLine) {
  // 10 PRINT "GAME OVER
  // 20 IF INKEY$ = "1" THEN RUN
  const std::string program =
      bytes({1, 1, 10, 0, 178, 32, 34}) + "GAME OVER" +
      bytes({0, 1, 1, 20, 0, 143, 32, 201, 32, 213, 32, 34, '1', 34, 202, 32, 142, 0, 0, 0});
  EXPECT_EQ(programText(imageHeader() + program),
            "10 PRINT  \"GAME OVER\r\n20 IF  INKEY$  =  \"1\"THEN  RUN \r\n0 ");
}

TEST(Detokenise, ShortImagesGiveOnlyTheFirstLineNumber) {
  // The first two bytes behind the header are the link, so 9, 9 does not show. The line number 10,
  // 1 is 10 + 1 * 256 = 266.
  const struct {
    std::string image;
    std::string text;
  } cases[] = {
      {imageHeader(), "0 "},
      {imageHeader() + bytes({9, 9}), "0 "},
      {imageHeader() + bytes({9, 9, 10}), "10 "},
      {imageHeader() + bytes({9, 9, 10, 1}), "266 "},
  };
  for (const auto& c : cases) EXPECT_EQ(programText(c.image), c.text) << c.image.size();
}

TEST(Detokenise, ARefusedWriteEndsTheWalk) {
  const TempDir dir;
  writeFile(dir / "in.vz", imageHeader() + bytes({1, 1, 10, 0, 128, 0, 0, 0}));
  writeFile(dir / "out.bas", "");
  FileTable files;
  const ByteFile input = files.openOrCreate(dir / "in.vz");
  // The output is open for reading only, so the first write is refused.
  const ByteFile readOnly = [&] {
    ::chmod((dir / "out.bas").c_str(), 0444);
    return files.openOrCreate(dir / "out.bas");
  }();
  EXPECT_EQ(test::failureOf([&] { detokenise(input, readOnly); }), 75);
  files.closeAll();
}

TEST(Detokenise, AFullDiskInsideTheWalkKeepsEveryByteBeforeIt) {
  const TempDir dir;
  writeFile(dir / "in.vz", imageHeader() + bytes({1, 1, 10, 0, 128, 0, 0, 0}));
  // The signal setting and the size limit hold for a whole process, so a child takes them and the
  // test run keeps its own. SIGXFSZ would end the child by default; ignored, it lets the write
  // fail with EFBIG instead.
  EXPECT_EQ(test::inChild([&] {
              ::signal(SIGXFSZ, SIG_IGN);
              FileTable files;
              const ByteFile input = files.openOrCreate(dir / "in.vz");
              const ByteFile output = files.openOrCreate(dir / "out.bas");
              output.writeAt(0, kHeaderLine);
              // The header line takes 85 bytes, which leaves 5 of the 90 for the program: "10 EN".
              const rlimit limit{90, 90};
              ::setrlimit(RLIMIT_FSIZE, &limit);
              return test::failureOf([&] { detokenise(input, output); }) == 61 &&
                     readFile(dir / "out.bas") == std::string(kHeaderLine) + "10 EN";
            }),
            0);
}

TEST(Detokenise, EveryRealProgramOfTheCorpus) {
  const std::string corpus = test::corpusDir();
  // A missing corpus skips the test, but one without programs fails it.
  if (corpus.empty()) GTEST_SKIP() << "corpus of real programs not found beside the project";
  const auto names = test::filesIn(corpus + "/basic", ".vz");
  ASSERT_FALSE(names.empty());
  for (const auto& name : names) {
    const std::string image = readFile(corpus + "/basic/" + name);
    const std::string expected = name.substr(0, name.size() - 3) + ".bas";
    EXPECT_EQ(convert(image), readFile(corpus + "/basic/" + expected)) << name;
  }
}

}  // namespace
}  // namespace kelpra
