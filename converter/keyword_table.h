#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace kelpra {

// The texts of the keyword codes, in code order from 128 on; "   " is three blanks.
inline constexpr std::array<std::string_view, 123> kKeywordList{
    "END",    "FOR",    "RESET",  "SET",   "CLS",    "RANDOM",  "   ",    "NEXT",    "DATA",
    "INPUT",  "DIM",    "READ",   "LET",   "GOTO",   "RUN",     "IF",     "RESTORE", "GOSUB",
    "RETURN", "REM",    "STOP",   "ELSE",  "COPY",   "COLOR",   "VERIFY", "DEFINT",  "DEFSNG",
    "DEFDBL", "CRUN",   "MODE",   "SOUND", "RESUME", "OUT",     "   ",    "DEFSTR",  "ERROR",
    "   ",    "   ",    "TROFF",  "TRON",  "MERGE",  "   ",     "ON",     "RENUM",   "   ",
    "   ",    "   ",    "LPRINT", "   ",   "POKE",   "PRINT",   "CONT",   "LIST",    "LLIST",
    "DELETE", "AUTO",   "CLEAR",  "CLOAD", "CSAVE",  "NEW",     "TAB(",   "TO",      "   ",
    "USING",  "VARPTR", "USR",    "ERL",   "ERR",    "STRING$", "   ",    "POINT",   "   ",
    "MEM",    "INKEY$", "THEN",   "NOT",   "STEP",   "+",       "-",      "*",       "/",
    "^",      "AND",    "OR",     ">",     "=",      "<",       "SGN",    "INT",     "ABS",
    "FRE",    "INP",    "POS",    "SQR",   "RND",    "LOG",     "EXP",    "COS",     "SIN",
    "TAN",    "ATN",    "PEEK",   "   ",   "   ",    "   ",     "   ",    "   ",     "   ",
    "   ",    "   ",    "   ",    "   ",   "   ",    "   ",     "FIX",    "LEN",     "STR$",
    "VAL",    "ASC",    "CHR$",   "LEFT$", "RIGHT$", "MID$",
};

// The texts of the keyword codes 128 to 250, filled from the fixed list, the k-th text as the
// entry of code 128 + k, and only read afterwards. A table is a constant: it is filled when
// the program is compiled.
class KeywordTable {
 public:
  static constexpr int kFirstCode = 128;
  static constexpr int kLastCode = 250;
  static constexpr int kSize = kLastCode - kFirstCode + 1;
  static_assert(kKeywordList.size() == kSize, "one text for each code");

  constexpr KeywordTable() {
    for (std::size_t k = 0; k < kKeywordList.size(); ++k) texts_[k] = kKeywordList[k];
  }

  // The stored text of a code from 128 to 250 (empty for any other code). The view cannot
  // change the entry; a caller that extends the text works on its own copy.
  constexpr std::string_view textOf(unsigned char code) const {
    if (code < kFirstCode || code > kLastCode) return {};
    return texts_[static_cast<std::size_t>(code - kFirstCode)];
  }

 private:
  std::array<std::string_view, kSize> texts_{};
};

}  // namespace kelpra
