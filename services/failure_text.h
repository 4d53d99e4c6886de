#pragma once

#include <string_view>

namespace kelpra {

// The message of a failure number; "Unprintable error" for a number without a row.
std::string_view failureText(int number);

}  // namespace kelpra
