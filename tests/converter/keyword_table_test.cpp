/*
 * Checks the keyword table through textOf alone: chosen codes inside the range, a count over all
 * of it, and the independence of a copied entry. Codes 128 to 250 have text, and the codes just
 * outside give an empty string.
 */
#include "converter/keyword_table.h"

#include <gtest/gtest.h>

#include <string>

namespace kelpra {
namespace {

TEST(KeywordTable, BoundariesAndSpecialEntries) {
  const KeywordTable table;
  const struct {
    int code;
    const char* text;
  } cases[] = {
      {128, "END"},     {250, "MID$"},  {134, "   "},    {188, "TAB("}, {144, "RESTORE"},
      {196, "STRING$"}, {205, "+"},     {206, "-"},      {207, "*"},    {208, "/"},
      {209, "^"},       {210, "AND"},   {211, "OR"},     {212, ">"},    {213, "="},
      {214, "<"},       {178, "PRINT"}, {201, "INKEY$"}, {241, "   "},  {242, "FIX"},
  };
  for (const auto& c : cases) EXPECT_EQ(table.textOf(c.code), c.text) << c.code;
  EXPECT_EQ(table.textOf(127), "");
  EXPECT_EQ(table.textOf(251), "");
}

TEST(KeywordTable, HoldsNinetyNineKeywordsAndTwentyFourBlankEntries) {
  const KeywordTable table;
  const std::string threeBlanks(3, ' ');
  int blanks = 0;
  int keywords = 0;
  for (int code = 128; code <= 250; ++code) {
    const auto text = table.textOf(code);
    ASSERT_GE(text.size(), 1u) << code;
    ASSERT_LE(text.size(), 7u) << code;
    for (const char c : text) ASSERT_TRUE(c >= 32 && c <= 126) << code;
    (text == threeBlanks ? blanks : keywords)++;
  }
  // The two counts together fill the range: 250 - 128 + 1 = 123 = 24 + 99. A keyword put in place
  // of a blank entry changes both.
  EXPECT_EQ(blanks, 24);
  EXPECT_EQ(keywords, 99);
  for (const int code :
       {134, 161, 164, 165, 169, 172, 173, 174, 176, 190, 197, 199, 230, 235, 241}) {
    EXPECT_EQ(table.textOf(code), threeBlanks) << code;
  }
}

TEST(KeywordTable, ACopyThatIsExtendedLeavesTheEntryAlone) {
  const KeywordTable table;
  // The copy owns its characters, so the added space must not show up in the table.
  std::string copy(table.textOf(178));
  copy += ' ';
  EXPECT_EQ(table.textOf(178), "PRINT");
}

}  // namespace
}  // namespace kelpra
