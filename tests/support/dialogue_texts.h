#pragma once

#include <initializer_list>
#include <string>

#include "tests/support/program_image.h"

// The texts of the dialogue and of the output as the program writes them, for the tests that
// read its screen, its transcript and its files.
namespace kelpra::test {

inline const std::string kGreeting = "This program will convert a .VZ file to basic .BAS format";
inline const std::string kFirstPrompt = "Name of .VZ file to convert? ";
inline const std::string kSecondPrompt = "Name of .BAS output file? ";
inline const std::string kKeyWait = "Hit any key to return to system";

inline const std::string kConvertingLine = "Converting .VZ file to .BAS file";
inline const std::string kRefusal = "Output file must differ from the input file";

// The replies to the questions, each ended as Enter ends it.
inline std::string replies(std::initializer_list<std::string> names) {
  std::string text;
  for (const auto& name : names) text += name + "\r\n";
  return text;
}

// A transcript (a redirected output): the greeting with its two empty lines, then each
// question and its reply up to the second reply.
inline const std::string kGreetingLines = kGreeting + "\r\n\r\n\r\n";
inline std::string questions(const std::string& input, const std::string& output) {
  return kGreetingLines + kFirstPrompt + input + "\r\n\r\n\r\n" + kSecondPrompt + output + "\r\n";
}
// What a transcript holds after the replies: the rejection of the input by its name as
// typed, or the line that announces the conversion.
inline std::string rejection(const std::string& name) {
  return "\r\n\r\n\a\a\a" + name + " IS NOT a .VZ basic format file!!!\r\n";
}
inline const std::string kConverting = "\r\n\r\n\r\n\r\n" + kConvertingLine + "\r\n";

// The first line of every output file.
inline const std::string kHeader =
    "0  'Graphics characters are represented by ~ and inverse text is converted to normal\n";
// What the conversion of smallImage() writes.
inline const std::string kConverted = kHeader + std::string(kSmallImageText);

}  // namespace kelpra::test
