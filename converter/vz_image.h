#pragma once

#include <string_view>

#include "core/byte_transfers.h"

namespace kelpra {

// Layout of a .VZ program image: a 24-byte header holding the type byte, then line records
// (a link of two bytes, the line number of two bytes, the text bytes, the terminator 0),
// then an end link of two zero bytes.
constexpr Offset kHeaderSize = 24;
constexpr Offset kTypeOffset = 21;
// The type byte of a BASIC program.
constexpr unsigned char kBasicProgramType = 240;
constexpr Offset kLinkSize = 2;
constexpr Offset kLineNumberSize = 2;
constexpr unsigned char kTerminator = 0;
constexpr Offset kFirstLineNumberOffset = kHeaderSize + kLinkSize;
constexpr Offset kFirstTextOffset = kFirstLineNumberOffset + kLineNumberSize;
// From a terminator to the line number of the next record, past its link.
constexpr Offset kTerminatorToLineNumber = 1 + kLinkSize;
// From a terminator to the first text byte of the next record.
constexpr Offset kTerminatorToRecordText = kTerminatorToLineNumber + kLineNumberSize;

// The first line of every output file; it ends with a line feed alone.
constexpr std::string_view kHeaderLine =
    "0  'Graphics characters are represented by ~ and inverse text is converted to normal\n";

// The unsigned 16-bit line number of its two bytes, low byte first: low + 256 * high.
constexpr unsigned lineNumberOf(unsigned char low, unsigned char high) {
  return low + 256u * high;
}

// The line number at the offset, read as two bytes with two reads.
unsigned lineNumberAt(const ByteSource& input, Offset offset);

// Whether the input is a BASIC program image: it reaches past its type byte, which says so
// (an empty file is none). Asks the length, then reads the type byte if there is one.
bool isBasicProgram(const ByteSource& input);

}  // namespace kelpra
