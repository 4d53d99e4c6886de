#pragma once

#include <string>

#include "tests/support/program_image.h"

// The texts of the dialogue and of the output as the program writes them, for the tests that
// read its screen, its transcript and its files.
namespace kelpra::test {

inline const std::string kGreeting = "This program will convert a .VZ file to basic .BAS format";
inline const std::string kFirstPrompt = "Name of .VZ file to convert? ";
inline const std::string kSecondPrompt = "Name of .BAS output file? ";
inline const std::string kKeyWait = "Hit any key to return to system";

// The first line of every output file.
inline const std::string kHeader =
    "0  'Graphics characters are represented by ~ and inverse text is converted to normal\n";
// What the conversion of smallImage() writes.
inline const std::string kConverted = kHeader + std::string(kSmallImageText);

}  // namespace kelpra::test
