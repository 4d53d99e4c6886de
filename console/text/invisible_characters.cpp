#include "console/text/invisible_characters.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace kelpra {

namespace {

struct Range {
  char32_t first;
  char32_t last;
};

// The C1 controls, the format characters of Unicode 15 (category Cf, with the unassigned
// U+2065 among those around it) and the two separators, in order.
constexpr std::array<Range, 21> kInvisible{{
    {0x80, 0x9F},       {0xAD, 0xAD},       {0x600, 0x605},     {0x61C, 0x61C},
    {0x6DD, 0x6DD},     {0x70F, 0x70F},     {0x890, 0x891},     {0x8E2, 0x8E2},
    {0x180E, 0x180E},   {0x200B, 0x200F},   {0x2028, 0x202E},   {0x2060, 0x206F},
    {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD}, {0x110CD, 0x110CD},
    {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
    {0xE0020, 0xE007F},
}};

}  // namespace

bool isInvisible(char32_t codePoint) {
  const auto after =
      std::upper_bound(kInvisible.begin(), kInvisible.end(), codePoint,
                       [](char32_t point, const Range& range) { return point < range.first; });
  return after != kInvisible.begin() && codePoint <= std::prev(after)->last;
}

}  // namespace kelpra
