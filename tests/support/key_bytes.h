#pragma once

#include <string>
#include <string_view>

// The bytes that the keys of the line editor arrive as, for tests that type them.
namespace kelpra::test::keys {

// From a terminal (xterm and its kind).
namespace terminal {
inline constexpr std::string_view kLeft = "\x1b[D";
inline constexpr std::string_view kRight = "\x1b[C";
inline constexpr std::string_view kHome = "\x1b[H";
inline constexpr std::string_view kEnd = "\x1b[F";
inline constexpr std::string_view kHomeTilde = "\x1b[1~";
inline constexpr std::string_view kEndTilde = "\x1b[4~";
inline constexpr std::string_view kInsert = "\x1b[2~";
inline constexpr std::string_view kDelete = "\x1b[3~";
inline constexpr std::string_view kBackspace = "\x7f";
inline constexpr std::string_view kEsc = "\x1b";
inline constexpr std::string_view kEnter = "\r";
inline constexpr std::string_view kTab = "\t";
inline constexpr std::string_view kCtrlA = "\x01";
inline constexpr std::string_view kCtrlB = "\x02";
inline constexpr std::string_view kCtrlC = "\x03";
inline constexpr std::string_view kCtrlD = "\x04";
inline constexpr std::string_view kCtrlE = "\x05";
inline constexpr std::string_view kCtrlF = "\x06";
inline constexpr std::string_view kCtrlU = "\x15";
inline constexpr std::string_view kCtrlJ = "\n";
inline constexpr std::string_view kCtrlZ = "\x1a";
}  // namespace terminal

// From a redirected input, where each byte is the key of its own.
namespace redirected {
inline constexpr std::string_view kLeft = "\x1d";
inline constexpr std::string_view kRight = "\x1c";
inline constexpr std::string_view kHome = "\x0b";
inline constexpr std::string_view kEnd = "\x0e";
inline constexpr std::string_view kInsert = "\x12";
inline constexpr std::string_view kBackspace = "\x08";
inline constexpr std::string_view kEsc = "\x1b";
inline constexpr std::string_view kTab = "\x09";
inline constexpr std::string_view kBreak = "\x03";
inline constexpr std::string_view kEnter = "\r";
inline constexpr std::string_view kLineFeed = "\n";
}  // namespace redirected

// The keys one after the other, as one string of bytes.
template <typename... Keys>
std::string typed(const Keys&... keys) {
  std::string bytes;
  (bytes.append(std::string_view(keys)), ...);
  return bytes;
}

}  // namespace kelpra::test::keys
