#pragma once

#include <string>

#include "converter/keyword_table.h"
#include "services/byte_file.h"

namespace kelpra {

// Writes the program text of the image in the input behind the header line of the output:
// one pass over every byte from the first text byte to the input's length.
void detokenise(const ByteFile& input, const ByteFile& output);

// The text of one text byte (never 0): a keyword with its blank, "TAB(", or one character.
// Double quotes switch the string state, inside which keyword codes are characters.
void translateByte(unsigned char byte, bool& inString, const KeywordTable& keywords,
                   std::string& text);

// The line number in decimal followed by one blank.
std::string lineNumberText(unsigned number);

}  // namespace kelpra
