#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "services/files/byte_transfers.h"

namespace kelpra {

enum class Access { ReadWrite, WriteOnly, ReadOnly };

class FileTable;

// An open file, read and written at offsets without buffering: each transfer is one
// positioned call of the file system of exactly its length. A ByteFile is a handle into its
// FileTable; copies name the same open file, and the table, not the handle, closes it.
class ByteFile : public ByteSource, public ByteSink {
 public:
  ByteFile() = default;

  void readAt(Offset offset, std::string& buffer,
              CallSite site = CallSite::current()) const override;
  void writeAt(Offset offset, std::string_view bytes,
               CallSite site = CallSite::current()) const override;
  std::int32_t length(CallSite site = CallSite::current()) const override;

  bool isOpen() const;
  Access access() const { return access_; }
  // The name as completed for the file system.
  const std::string& name() const { return name_; }

 private:
  friend class FileTable;
  ByteFile(FileTable* table, std::uint64_t id, Access access, std::string name)
      : table_(table), id_(id), access_(access), name_(std::move(name)) {}

  // The descriptor while the file is open, else raises kBadFileNameOrNumber.
  int descriptor(const CallSite& site) const;

  FileTable* table_ = nullptr;
  std::uint64_t id_ = 0;
  Access access_ = Access::ReadOnly;
  std::string name_;
};

}  // namespace kelpra
