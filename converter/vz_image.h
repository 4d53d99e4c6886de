#pragma once

#include <cstdint>
#include <string_view>

#include "services/byte_file.h"

namespace kelpra {

// Layout of a .VZ program image: a 24-byte header, then line records (link, line number,
// text bytes, terminator 0), then an end link of two zero bytes.
constexpr Offset kTypeOffset = 21;
// The type byte of a BASIC program.
constexpr unsigned char kBasicProgramType = 240;
constexpr Offset kFirstLineNumberOffset = 26;
constexpr Offset kFirstTextOffset = 28;
// From a terminator to the line number of the next record, past its two link bytes.
constexpr Offset kTerminatorToLineNumber = 3;
// From a terminator to the last byte before the first text byte of the next record.
constexpr Offset kTerminatorToRecordText = 4;

// The first line of every output file; it ends with a line feed alone.
constexpr std::string_view kHeaderLine =
    "0  'Graphics characters are represented by ~ and inverse text is converted to normal\n";

// The unsigned 16-bit line number at the offset (low byte first), read as two bytes.
unsigned lineNumberAt(const ByteFile& input, Offset offset, CallSite site = CallSite::current());

}  // namespace kelpra
