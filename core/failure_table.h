#pragma once

#include <span>
#include <string_view>

namespace kelpra {

// The failure table: each row is a failure number, its name and its message. The named
// constants (failures::kDiskFull, ...) and failureText both come from this one list.
#define KELPRA_FAILURE_TABLE(ROW)                         \
  ROW(7, OutOfMemory, "Out of memory")                    \
  ROW(14, OutOfStringSpace, "Out of string space")        \
  ROW(24, DeviceTimeout, "Device timeout")                \
  ROW(25, DeviceFault, "Device fault")                    \
  ROW(27, OutOfPaper, "Out of paper")                     \
  ROW(52, BadFileNameOrNumber, "Bad file name or number") \
  ROW(53, FileNotFound, "File not found")                 \
  ROW(54, BadFileMode, "Bad file mode")                   \
  ROW(55, FileAlreadyOpen, "File already open")           \
  ROW(57, DeviceIoError, "Device I/O error")              \
  ROW(61, DiskFull, "Disk full")                          \
  ROW(62, InputPastEndOfFile, "Input past end of file")   \
  ROW(63, BadRecordNumber, "Bad record number")           \
  ROW(64, BadFileName, "Bad file name")                   \
  ROW(67, TooManyFiles, "Too many files")                 \
  ROW(68, DeviceUnavailable, "Device unavailable")        \
  ROW(70, PermissionDenied, "Permission denied")          \
  ROW(71, DiskNotReady, "Disk not ready")                 \
  ROW(72, DiskMediaError, "Disk-media error")             \
  ROW(75, PathFileAccessError, "Path/File access error")  \
  ROW(76, PathNotFound, "Path not found")                 \
  ROW(255, UnprintableError, "Unprintable error")

namespace failures {
#define KELPRA_FAILURE_CONSTANT(number, name, message) inline constexpr int k##name = number;
KELPRA_FAILURE_TABLE(KELPRA_FAILURE_CONSTANT)
#undef KELPRA_FAILURE_CONSTANT
}  // namespace failures

struct FailureRow {
  int number;
  std::string_view name;
  std::string_view message;
};

// Every row of the table, in number order.
std::span<const FailureRow> failureRows();

// The message of a failure number; "Unprintable error" for a number without a row.
std::string_view failureText(int number);

}  // namespace kelpra
