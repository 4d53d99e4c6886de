#pragma once

#include <array>
#include <string>
#include <string_view>

namespace kelpra {

// The texts of the keyword codes 128 to 250, filled once from a fixed list and only read
// afterwards.
class KeywordTable {
 public:
  static constexpr int kFirstCode = 128;
  static constexpr int kLastCode = 250;
  static constexpr int kSize = kLastCode - kFirstCode + 1;

  KeywordTable();

  // The stored text of a code from 128 to 250 (empty for any other code). The view cannot
  // change the entry; a caller that extends the text works on its own copy.
  std::string_view textOf(unsigned char code) const;

 private:
  std::array<std::string, kSize> texts_;
};

}  // namespace kelpra
