#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "services/run_failure.h"

namespace kelpra {

// The 0-based number of a byte in a file.
using Offset = std::int32_t;

// Offsets from 0 to this one are valid.
constexpr Offset kLastOffset = 2'147'483'646;

enum class Access { ReadWrite, WriteOnly, ReadOnly };

class FileTable;

// An open file, read and written at offsets without buffering: each transfer is one
// positioned call of the file system. A ByteFile is a handle into its FileTable; copies name
// the same open file, and the table, not the handle, closes it.
class ByteFile {
 public:
  ByteFile() = default;

  // Fills the buffer from the offset on, without changing its length; places at or past the
  // end of the file read as 0.
  void readAt(Offset offset, std::string& buffer, CallSite site = CallSite::current()) const;
  void writeAt(Offset offset, std::string_view bytes, CallSite site = CallSite::current()) const;
  std::int32_t length(CallSite site = CallSite::current()) const;

  bool isOpen() const;
  Access access() const { return access_; }
  // The name as completed for the file system.
  const std::string& name() const { return name_; }

 private:
  friend class FileTable;
  ByteFile(FileTable* table, std::uint64_t id, Access access, std::string name)
      : table_(table), id_(id), access_(access), name_(std::move(name)) {}

  // The descriptor while the file is open, else raises 52.
  int descriptor(const CallSite& site) const;

  FileTable* table_ = nullptr;
  std::uint64_t id_ = 0;
  Access access_ = Access::ReadOnly;
  std::string name_;
};

// The set of open files. Whatever is still open when the table goes away is closed, silently.
class FileTable {
 public:
  FileTable() = default;
  FileTable(const FileTable&) = delete;
  FileTable& operator=(const FileTable&) = delete;
  ~FileTable();

  // Opens the named file with the strongest access it grants, creating it empty when missing.
  ByteFile openOrCreate(std::string_view name, CallSite site = CallSite::current());
  // Closing a file that is no longer open does nothing.
  void close(const ByteFile& file, CallSite site = CallSite::current());
  // Closes every open file; a close that fails is raised after its file has left the table,
  // so calling again closes the rest.
  void closeAll(CallSite site = CallSite::current());
  // Deletes every file that the name matches; "*" and "?" in its last component match as
  // a pattern.
  void deleteFile(std::string_view name, CallSite site = CallSite::current());

  std::size_t openCount() const { return open_.size(); }

 private:
  friend class ByteFile;
  struct OpenFile {
    int fd;
    dev_t device;
    ino_t inode;
  };

  // Enters an open file, known by the status of its descriptor.
  ByteFile enter(int fd, Access access, std::string name, const struct stat& st);
  // Takes the file out of the table and closes its descriptor; raises when the close fails.
  void closeEntry(std::map<std::uint64_t, OpenFile>::iterator entry, const CallSite& site);
  bool isOpen(dev_t device, ino_t inode) const;

  std::map<std::uint64_t, OpenFile> open_;
  std::uint64_t nextId_ = 1;
};

}  // namespace kelpra
