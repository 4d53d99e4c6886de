#pragma once

#include <string>

#include "converter/keyword_table.h"
#include "services/files/byte_transfers.h"

namespace kelpra {

// Writes the program text of the image in the input behind the header line of the output:
// one pass over every byte from the first text byte to the input's length. The input is read
// in windows of up to 64 KiB, one read each, and the text handed to the output in runs of up
// to 64 KiB, one write each, that end at multiples of 64 KiB in the file. Before each window
// a terminating signal ends the walk.
void detokenise(const ByteSource& input, const ByteSink& output);

// The text of one text byte (never 0): a keyword with its blank, "TAB(", or one character.
// Double quotes switch the string state, inside which keyword codes are characters.
void translateByte(unsigned char byte, bool& inString, const KeywordTable& keywords,
                   std::string& text);

// The line number in decimal followed by one blank.
std::string lineNumberText(unsigned number);

}  // namespace kelpra
