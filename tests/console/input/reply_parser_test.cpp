/*
 * Compares the result of parseReply for each reply with the value expected, where nullopt marks a
 * malformed reply as distinct from an empty one.
 */
#include "console/input/reply_parser.h"

#include <gtest/gtest.h>

namespace kelpra {
namespace {

TEST(ParseReply, ValuesAndMalformedReplies) {
  // Quotes protect commas and blanks when they open the reply: A"B" keeps its quotes as text,
  // while "A"B is malformed.
  const struct {
    const char* reply;
    std::optional<std::string> value;
  } cases[] = {
      {"GAME.VZ", "GAME.VZ"},
      {"  MY GAME.VZ  ", "MY GAME.VZ"},
      {"", ""},
      {"    ", ""},
      {"A,B", std::nullopt},
      {"A,", std::nullopt},
      {",", std::nullopt},
      {"\"A,B  \"", "A,B  "},
      {"  \"quoted\"   ", "quoted"},
      {"\"open to the end  ", "open to the end  "},
      {"\"\"", ""},
      {"\"A\",B", std::nullopt},
      {"\"A\"B", std::nullopt},
      {"\"A\" x", std::nullopt},
      {"A\"B\"", "A\"B\""},
      {"tab\there ", "tab\there"},
  };
  for (const auto& c : cases) EXPECT_EQ(parseReply(c.reply), c.value) << "[" << c.reply << "]";
}

}  // namespace
}  // namespace kelpra
