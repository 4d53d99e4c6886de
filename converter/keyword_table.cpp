/*
 * Turns a one-byte keyword code into its text by position alone. The constructor copies the list
 * into the table, and the lookup subtracts the first code to get the index. Since only its place
 * ties a text to its code, a text added or dropped in the middle shifts every later code.
 */
#include "converter/keyword_table.h"

namespace kelpra {

namespace {

// The texts in code order, from 128 on; "   " is three blanks.
constexpr std::array<std::string_view, KeywordTable::kSize> kKeywordList{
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

}  // namespace

KeywordTable::KeywordTable() {
  // The k-th text of the list becomes the entry of code 128 + k.
  for (std::size_t k = 0; k < kKeywordList.size(); ++k) texts_[k] = kKeywordList[k];
}

// The view points into a string literal, so it stays valid even after the table is gone.
std::string_view KeywordTable::textOf(unsigned char code) const {
  // A code below 128 would otherwise give a negative difference, which the cast turns into a huge
  // index.
  if (code < kFirstCode || code > kLastCode) return {};
  // Code 188 gives index 60, "TAB("; code 250 gives 122, the last entry, "MID$".
  return texts_[static_cast<std::size_t>(code - kFirstCode)];
}

}  // namespace kelpra
