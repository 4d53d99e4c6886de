#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/byte_transfers.h"
#include "files/file_system.h"

namespace kelpra {

class FileTable;

// The file table's record of an open file.
struct OpenFile {
  int handle;
  FileIdentity identity;
  // An input's length when it was opened.
  std::optional<std::int64_t> inputLength;
};

// An open file, read and written at offsets without buffering: each transfer is one
// positioned call of the file system of exactly its length. A ByteFile is a handle into its
// FileTable; copies name the same open file, and the table, not the handle, closes it. Once
// the file is closed, every transfer fails with "Bad file name or number".
class ByteFile : public ByteSource, public ByteSink {
 public:
  ByteFile() = default;

  void readAt(Offset offset, std::string& buffer,
              CallSite site = CallSite::current()) const override;
  void writeAt(Offset offset, std::string_view bytes,
               CallSite site = CallSite::current()) const override;
  std::int64_t length(CallSite site = CallSite::current()) const override;

 private:
  friend class FileTable;
  ByteFile(FileTable* table, std::uint64_t id) : table_(table), id_(id) {}

  // The table's record of the file while it is open, else raises kBadFileNameOrNumber.
  const OpenFile& open(const CallSite& site) const;

  FileTable* table_ = nullptr;
  std::uint64_t id_ = 0;
};

}  // namespace kelpra
