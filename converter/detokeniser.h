#pragma once

#include <cstddef>
#include <string>

#include "converter/keyword_table.h"
#include "core/byte_transfers.h"

namespace kelpra {

// How much of the input one read of the walk takes, and how much text one write hands on: the
// runs of text end at multiples of it in the output file.
inline constexpr std::size_t kBlockSize = 64 * 1024;

// Writes the program text of the image in the input behind the header line of the output:
// one pass over every byte from the first text byte to the input's length. The input is read
// in windows of up to kBlockSize bytes, one read each, and the text handed to the output in
// runs of up to kBlockSize bytes, one write each, every one but the last ending at a multiple
// of kBlockSize in the file. Before each window a terminating signal ends the walk. Whatever
// ends it, all text translated before is written, unless writing is what failed.
void detokenise(const ByteSource& input, const ByteSink& output);

// As detokenise, but the header line too: the whole text of the output from its start, the
// header line in the first run, so that a small program takes one write.
void detokeniseWithHeader(const ByteSource& input, const ByteSink& output);

// The text of one text byte (never 0): a keyword with its blank, "TAB(", or one character.
// Double quotes switch the string state, inside which keyword codes are characters.
void translateByte(unsigned char byte, bool& inString, const KeywordTable& keywords,
                   std::string& text);

// The line number in decimal followed by one blank.
std::string lineNumberText(unsigned number);

}  // namespace kelpra
