/*
 * Expands the macro list into one constant array, which is handed out whole or searched by number.
 */
#include "core/failure_table.h"

namespace kelpra {

namespace {

#define KELPRA_FAILURE_ROW(number, name, message) FailureRow{number, #name, message},
constexpr FailureRow kRows[] = {KELPRA_FAILURE_TABLE(KELPRA_FAILURE_ROW)};
#undef KELPRA_FAILURE_ROW

}  // namespace

std::span<const FailureRow> failureRows() {
  return kRows;
}

std::string_view failureText(int number) {
  for (const FailureRow& row : kRows) {
    if (row.number == number) return row.message;
  }
  // Row 255 must stay in the table: finding it ends this recursion.
  return failureText(failures::kUnprintableError);
}

}  // namespace kelpra
