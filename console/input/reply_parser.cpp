/*
 * Cuts one item out of a typed line by index searches; an empty string (nothing but blanks) and
 * nullopt are different answers.
 */
#include "console/input/reply_parser.h"

namespace kelpra {

std::optional<std::string> parseReply(std::string_view reply) {
  std::size_t at = reply.find_first_not_of(' ');
  if (at == std::string_view::npos) return std::string();
  if (reply[at] == '"') {
    const std::size_t close = reply.find('"', at + 1);
    // Without a closing quote the item runs to the end, commas and trailing blanks included.
    if (close == std::string_view::npos) return std::string(reply.substr(at + 1));
    const std::size_t rest = reply.find_first_not_of(' ', close + 1);
    if (rest != std::string_view::npos) return std::nullopt;
    return std::string(reply.substr(at + 1, close - at - 1));
  }
  const std::size_t comma = reply.find(',', at);
  if (comma != std::string_view::npos) return std::nullopt;
  // Always found, since reply[at] is no blank.
  const std::size_t last = reply.find_last_not_of(' ');
  return std::string(reply.substr(at, last - at + 1));
}

}  // namespace kelpra
