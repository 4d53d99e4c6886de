/*
 * Derives the output's name from the text of the FILE's name alone, without looking at any file.
 */
#include "app/beside_name.h"

#include <algorithm>

namespace kelpra {

namespace {

bool isUpper(char c) {
  return c >= 'A' && c <= 'Z';
}
bool isLower(char c) {
  return c >= 'a' && c <= 'z';
}

}  // namespace

std::string besideName(std::string_view file) {
  const std::size_t slash = file.rfind('/');
  const std::size_t last = slash == std::string_view::npos ? 0 : slash + 1;
  const std::size_t period = file.rfind('.');
  // In "dir.d/prog" the period (3) lies before last (6), so there is no extension.
  const bool hasExtension = period != std::string_view::npos && period >= last &&
                            file.find_first_not_of('.', last) < period;
  if (!hasExtension) return std::string(file) + ".bas";
  const std::string_view extension = file.substr(period + 1);
  // An extension without letters, as in "prog.1", has no upper-case one and gets ".bas".
  const bool upper = std::any_of(extension.begin(), extension.end(), isUpper) &&
                     std::none_of(extension.begin(), extension.end(), isLower);
  return std::string(file.substr(0, period)) + (upper ? ".BAS" : ".bas");
}

}  // namespace kelpra
