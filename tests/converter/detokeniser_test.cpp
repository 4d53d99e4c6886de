#include "converter/detokeniser.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "converter/vz_image.h"
#include "core/failure_table.h"
#include "files/file_table.h"
#include "files/posix_file_system.h"
#include "tests/support/failure_matchers.h"
#include "tests/support/memory_file.h"
#include "tests/support/program_image.h"
#include "tests/support/test_files.h"

namespace kelpra {
namespace {

using test::bytesOf;
using test::MemoryFile;
using test::ProgramImage;

// The header line and the program text of the image, converted as the run does it.
std::string convert(const std::string& image) {
  const MemoryFile input(image);
  const MemoryFile output{std::string(kHeaderLine)};
  detokenise(input, output);
  return output.bytes();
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
      {219, true, "[", true},      {250, true, ":", true},        {255, true, "?", true},
      {251, false, ";", false},    {252, false, "<", false},      {253, false, "=", false},
      {254, false, ">", false},    {255, false, "?", false},      {144, false, "RESTORE ", false},
      {223, true, "_", true},      {224, true, " ", true},        {220, true, "\\", true},
  };
  for (const auto& c : cases) {
    bool inString = c.inString;
    std::string text;
    translateByte(static_cast<unsigned char>(c.byte), inString, keywords, text);
    EXPECT_EQ(text, c.text) << c.byte << " in string " << c.inString;
    EXPECT_EQ(inString, c.inStringAfter) << c.byte;
  }
}

TEST(VzImage, ABasicProgramReachesPastItsTypeByteWhichSaysSo) {
  const std::string type(1, static_cast<char>(kBasicProgramType));
  const struct {
    std::string image;
    bool basic;
  } cases[] = {
      {"", false},
      {std::string(kTypeOffset, '\xf0'), false},  // ends before its type byte
      {std::string(kTypeOffset, '\0') + type, true},
      {test::smallImage(), true},
      {ProgramImage(241).line(10, "A").endLink().bytes(), false},
  };
  for (const auto& c : cases) {
    const MemoryFile input(c.image);
    EXPECT_EQ(isBasicProgram(input), c.basic) << c.image.size();
    // Nothing is read where there is no type byte.
    EXPECT_EQ(input.transfers().size(), c.image.size() > std::size_t{kTypeOffset} ? 1u : 0u);
  }
}

TEST(LineNumberText, DecimalDigitsAndABlank) {
  EXPECT_EQ(lineNumberText(0), "0 ");
  EXPECT_EQ(lineNumberText(10), "10 ");
  EXPECT_EQ(lineNumberText(40000), "40000 ");
  EXPECT_EQ(lineNumberText(65535), "65535 ");
}

TEST(Detokenise, TheWholeSmallImage) {
  const std::string image = test::smallImage();
  ASSERT_EQ(image.size(), 37u);
  const std::string output = convert(image);
  EXPECT_EQ(output.size(), 103u);
  EXPECT_EQ(output, std::string(kHeaderLine) + "10 PRINT  \"HI\"\r\n0 ");
}

TEST(Detokenise, RecordsAndTheirEdges) {
  const struct {
    const char* what;
    ProgramImage image;
    std::string text;
  } cases[] = {
      {"string then keyword", ProgramImage().line(5, bytesOf({34, 200, 34, 200})).endLink(),
       "5 \"H\"MEM \r\n0 "},
      {"graphics in a string", ProgramImage().line(5, bytesOf({34, 150, 34})).endLink(),
       "5 \"~\"\r\n0 "},
      {"empty record", ProgramImage().line(7, "").endLink(), "7 \r\n0 "},
      {"line 40000", ProgramImage().line(40000, bytesOf({128})).endLink(), "40000 END \r\n0 "},
      {"line 65535", ProgramImage().line(65535, "").endLink(), "65535 \r\n0 "},
      {"one byte after the end link", ProgramImage().line(10, bytesOf({128})).endLink().raw("*"),
       "10 END \r\n42 "},
      {"text after the end link",
       ProgramImage().line(10, bytesOf({128})).endLink().raw(bytesOf({1, 0, 'A', 0})),
       "10 END \r\n1 A\r\n0 "},
      {"no end link", ProgramImage().raw(bytesOf({1, 1, 10, 0, 'A', 'B'})), "10 AB"},
      {"a terminator as the last byte", ProgramImage().line(10, "A"), "10 A\r\n0 "},
  };
  for (const auto& c : cases) EXPECT_EQ(programText(c.image.bytes()), c.text) << c.what;
}

TEST(Detokenise, AStringLeftOpenEndsWithItsLine) {
  // 10 PRINT "GAME OVER
  // 20 IF INKEY$ = "1" THEN RUN
  const std::string image =
      ProgramImage()
          .line(10, bytesOf({178, 32, 34}) + "GAME OVER")
          .line(20, bytesOf({143, 32, 201, 32, 213, 32, 34, '1', 34, 202, 32, 142}))
          .endLink()
          .bytes();
  EXPECT_EQ(programText(image), "10 PRINT  \"GAME OVER\r\n20 IF  INKEY$  =  \"1\"THEN  RUN \r\n0 ");
}

TEST(Detokenise, ShortImagesGiveOnlyTheFirstLineNumber) {
  const struct {
    std::string image;
    std::string text;
  } cases[] = {
      {ProgramImage().bytes(), "0 "},
      {ProgramImage().raw(bytesOf({9, 9})).bytes(), "0 "},
      {ProgramImage().raw(bytesOf({9, 9, 10})).bytes(), "10 "},
      {ProgramImage().raw(bytesOf({9, 9, 10, 1})).bytes(), "266 "},
  };
  for (const auto& c : cases) EXPECT_EQ(programText(c.image), c.text) << c.image.size();
}

// A program whose records fall across the edges of the read windows in every way: a
// terminator as the last byte of a window, line-number bytes on both sides of an edge.
TEST(Detokenise, RecordsAcrossTheWindowEdges) {
  for (std::size_t shift = 0; shift < 8; ++shift) {
    ProgramImage image;
    std::string expected = "10 ";
    image.line(10, std::string(kBlockSize - kFirstTextOffset - 3 + shift, 'A'));
    expected += std::string(kBlockSize - kFirstTextOffset - 3 + shift, 'A') + "\r\n";
    for (unsigned number = 20; number < 120; number += 10) {
      image.line(number, bytesOf({178, 34, 200, 34}));
      expected += std::to_string(number) + " PRINT \"H\"\r\n";
    }
    image.endLink();
    expected += "0 ";
    EXPECT_EQ(programText(image.bytes()), expected) << shift;
  }
}

TEST(Detokenise, ReadsInWindowsAndWritesInRunsOfAtMost64KiB) {
  ProgramImage image;
  for (unsigned number = 1; image.bytes().size() < 3 * kBlockSize + 100; ++number) {
    image.line(number, bytesOf({144, 196, 144, 196, 144, 196}));  // long keywords
  }
  image.endLink();
  const MemoryFile input(image.bytes());
  const MemoryFile output{std::string(kHeaderLine)};
  detokenise(input, output);

  EXPECT_EQ(input.lengthCalls(), 1);
  // Two reads of the first line number, then windows that follow each other to the end.
  const auto& reads = input.transfers();
  ASSERT_GE(reads.size(), 5u);
  EXPECT_EQ(reads[0], (MemoryFile::Transfer{false, kFirstLineNumberOffset, 1}));
  EXPECT_EQ(reads[1], (MemoryFile::Transfer{false, kFirstLineNumberOffset + 1, 1}));
  std::size_t next = kFirstTextOffset;
  for (std::size_t i = 2; i < reads.size(); ++i) {
    EXPECT_GE(static_cast<std::size_t>(reads[i].offset), next) << i;
    EXPECT_LE(reads[i].size, kBlockSize) << i;
    next = static_cast<std::size_t>(reads[i].offset) + reads[i].size;
  }
  EXPECT_LE(reads.size(), 2 + image.bytes().size() / kBlockSize + 2);
  // Runs one after the other behind the header line, none over 64 KiB, each but the last
  // ending at a multiple of 64 KiB in the file.
  std::size_t written = kHeaderLine.size();
  const auto& writes = output.transfers();
  for (std::size_t i = 0; i < writes.size(); ++i) {
    EXPECT_EQ(static_cast<std::size_t>(writes[i].offset), written) << i;
    EXPECT_LE(writes[i].size, kBlockSize) << i;
    written += writes[i].size;
    if (i + 1 < writes.size()) {
      EXPECT_EQ(written % kBlockSize, 0u) << i;
    }
  }
  EXPECT_EQ(written, output.bytes().size());
  EXPECT_GT(written, 4 * kBlockSize);
}

// The header line in the first run: a small program takes one write.
TEST(Detokenise, WithTheHeaderLineTheWholeOutputFromItsStart) {
  ProgramImage big;
  for (unsigned number = 1; big.bytes().size() < 2 * kBlockSize; ++number) {
    big.line(number, bytesOf({144, 196, 34, 200, 34}));
  }
  for (const std::string& image : {test::smallImage(), big.endLink().bytes(), std::string()}) {
    const MemoryFile input(image);
    const MemoryFile output;
    detokeniseWithHeader(input, output);
    EXPECT_EQ(output.bytes(), convert(image));
    const auto& writes = output.transfers();
    ASSERT_FALSE(writes.empty());
    EXPECT_EQ(writes[0].offset, 0);
    EXPECT_EQ(writes.size(), (output.bytes().size() + kBlockSize - 1) / kBlockSize);
  }
}

TEST(Detokenise, AFullMediumKeepsEveryByteThatFits) {
  const std::string image = test::smallImage();
  const std::string full = convert(image);
  for (std::size_t limit = kHeaderLine.size(); limit < full.size(); ++limit) {
    const MemoryFile input(image);
    MemoryFile output{std::string(kHeaderLine)};
    output.limitTo(limit);
    EXPECT_EQ(test::failureOf([&] { detokenise(input, output); }), failures::kDiskFull) << limit;
    EXPECT_EQ(output.bytes(), full.substr(0, limit)) << limit;
  }
}

TEST(Detokenise, EachCallInTheWalkHasItsOwnSite) {
  // A read refused at each of the walk's reads in turn.
  struct Refusing : MemoryFile {
    using MemoryFile::MemoryFile;
    void readAt(Offset offset, std::string& buffer, CallSite site) const override {
      if (reads++ == refuse) throw RunFailure(failures::kDeviceIoError, site);
      MemoryFile::readAt(offset, buffer, site);
    }
    int refuse = 0;
    mutable int reads = 0;
  };
  std::vector<std::string> sites;
  for (int refuse = 0; refuse < 3; ++refuse) {
    Refusing input(test::smallImage());
    input.refuse = refuse;
    const MemoryFile output{std::string(kHeaderLine)};
    try {
      detokenise(input, output);
      ADD_FAILURE() << "no read failed";
    } catch (const RunFailure& failure) {
      sites.push_back(callSiteText(failure.site()));
    }
  }
  ASSERT_EQ(sites.size(), 3u);
  EXPECT_NE(sites[0], sites[1]);  // the two bytes of the first line number
  EXPECT_NE(sites[1], sites[2]);  // and the window
  EXPECT_NE(sites[0], sites[2]);
}

TEST(Detokenise, OutputsThatEndJustPastABlock) {
  for (std::size_t past = 1; past <= 8; ++past) {
    for (std::size_t keywords = 0; keywords <= 2; ++keywords) {
      // The header line, "10 ", the letters, the keywords with their blanks, the line end and
      // the "0 " of the end link.
      const std::size_t letters = kBlockSize + past - kHeaderLine.size() - 3 - 8 * keywords - 4;
      const std::string image =
          ProgramImage()
              .line(10, std::string(letters, 'A') + std::string(keywords, '\x90'))
              .endLink()
              .bytes();
      std::string expected = "10 " + std::string(letters, 'A');
      for (std::size_t k = 0; k < keywords; ++k) expected += "RESTORE ";
      expected += "\r\n0 ";
      const MemoryFile input(image);
      const MemoryFile output{std::string(kHeaderLine)};
      detokenise(input, output);
      EXPECT_EQ(output.bytes(), std::string(kHeaderLine) + expected) << past << " " << keywords;
      ASSERT_EQ(output.transfers().size(), 2u) << past << " " << keywords;
      EXPECT_EQ(output.transfers()[1], (MemoryFile::Transfer{true, Offset(kBlockSize), past}));
    }
  }
}

// A line whose string is left open, ending at every place around the edge of the first read
// window and around the end of the first run of text, and a line with keywords after it: the
// string ends with its line wherever that falls.
TEST(Detokenise, AStringLeftOpenEndsWithItsLineAtEveryEdge) {
  // Input and output both hold the header before the line's text: 28 bytes and
  // 85 + "10 PRINT " + the quote.
  const std::size_t windowEdge = kBlockSize - 3;
  const std::size_t runEdge = kBlockSize - kHeaderLine.size() - 10 - 2;
  for (const std::size_t edge : {windowEdge, runEdge}) {
    for (std::size_t letters = edge - 12; letters <= edge + 12; ++letters) {
      const std::string image = ProgramImage()
                                    .line(10, bytesOf({178, 34}) + std::string(letters, 'A'))
                                    .line(20, bytesOf({143, 201, 213, 34, 'Y', 34, 202, 142}))
                                    .endLink()
                                    .bytes();
      EXPECT_EQ(programText(image), "10 PRINT \"" + std::string(letters, 'A') +
                                        "\r\n20 IF INKEY$ = \"Y\"THEN RUN \r\n0 ")
          << letters;
    }
  }
}

TEST(Detokenise, AWalkCutShortWritesWhatItTranslated) {
  // A read refused at each of the walk's reads in turn, on a program of many windows.
  struct Refusing : MemoryFile {
    using MemoryFile::MemoryFile;
    void readAt(Offset offset, std::string& buffer, CallSite site) const override {
      if (reads++ == refuse) {
        refusedAt = offset;
        throw RunFailure(failures::kDeviceIoError, site);
      }
      MemoryFile::readAt(offset, buffer, site);
    }
    int refuse = 0;
    mutable int reads = 0;
    mutable Offset refusedAt = 0;
  };
  ProgramImage image;
  for (unsigned number = 1; image.bytes().size() < 3 * kBlockSize; ++number) {
    image.line(number, bytesOf({144, 'A', 34, 200, 34, 'B'}));
  }
  image.endLink();
  const std::string full = convert(image.bytes());
  for (int refuse = 0; refuse < 6; ++refuse) {
    Refusing input(image.bytes());
    input.refuse = refuse;
    const MemoryFile output{std::string(kHeaderLine)};
    EXPECT_EQ(test::failureOf([&] { detokenise(input, output); }), failures::kDeviceIoError);
    // The output holds the text of every byte before the refused read: the text of the image
    // cut there, but for the line number that the refused read was to give.
    const std::string& written = output.bytes();
    const std::string cut = convert(image.bytes().substr(0, input.refusedAt));
    EXPECT_EQ(full.substr(0, written.size()), written) << refuse;
    EXPECT_EQ(cut.substr(0, written.size()), written) << refuse;
    EXPECT_LE(cut.size() - written.size(), lineNumberText(65535).size()) << refuse;
    const auto& writes = output.transfers();
    for (std::size_t i = 0; i + 1 < writes.size(); ++i) {
      EXPECT_EQ((writes[i].offset + writes[i].size) % kBlockSize, 0u) << refuse << " " << i;
    }
  }
}

// The walk on real files, as the run makes it.
TEST(Detokenise, ARefusedWriteEndsTheWalk) {
  const test::TempDir dir;
  test::writeFile(dir / "in.vz", test::smallImage());
  test::writeFile(dir / "out.bas", "");
  ::chmod((dir / "out.bas").c_str(), 0444);
  PosixFileSystem fs;
  FileTable files(fs);
  const ByteFile input = *files.openToRead(files.resolve(dir / "in.vz"));
  // The output is open for reading only, so the first write is refused.
  const ByteFile readOnly = *files.openToRead(files.resolve(dir / "out.bas"));
  EXPECT_EQ(test::failureOf([&] { detokenise(input, readOnly); }), failures::kPathFileAccessError);
  files.closeAll();
}

TEST(Detokenise, EveryRealProgramOfTheCorpus) {
  const std::string corpus = test::corpusDir();
  if (corpus.empty()) GTEST_SKIP() << "corpus of real programs not found beside the project";
  const auto names = test::filesIn(corpus + "/basic", ".vz");
  ASSERT_FALSE(names.empty());
  const test::TempDir dir;
  for (const auto& name : names) {
    const std::string expected =
        test::readFile(corpus + "/basic/" + name.substr(0, name.size() - 3) + ".bas");
    // In memory, and on real files.
    const std::string image = test::readFile(corpus + "/basic/" + name);
    EXPECT_EQ(convert(image), expected) << name;
    PosixFileSystem fs;
    FileTable files(fs);
    const ByteFile input = *files.openToRead(files.resolve(corpus + "/basic/" + name));
    const ByteFile output = files.openEmptied(files.resolve(dir / "out.bas"));
    output.writeAt(0, kHeaderLine);
    detokenise(input, output);
    files.closeAll();
    EXPECT_EQ(test::readFile(dir / "out.bas"), expected) << name;
  }
}

}  // namespace
}  // namespace kelpra
