#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "services/core/call_site.h"
#include "services/files/byte_file.h"

namespace kelpra {

// The set of open files. Whatever is still open when the table goes away is closed, silently.
class FileTable {
 public:
  FileTable() = default;
  FileTable(const FileTable&) = delete;
  FileTable& operator=(const FileTable&) = delete;
  ~FileTable();

  // Opens the named file with the strongest access it grants, creating it empty when missing.
  ByteFile openOrCreate(std::string_view name, CallSite site = CallSite::current());
  // Opens the named file for writing and empties it, or creates it empty when it is missing,
  // through symbolic links as a shell's ">" follows them. An existing file keeps its other
  // links, its owner and its mode. A file that the running user may not write, or that is
  // open in this table, is refused and left as it is.
  ByteFile openEmptied(std::string_view name, CallSite site = CallSite::current());
  // Closing a file that is no longer open does nothing.
  void close(const ByteFile& file, CallSite site = CallSite::current());
  // Closes every open file; a close that fails is raised after its file has left the table,
  // so calling again closes the rest.
  void closeAll(CallSite site = CallSite::current());
  // Deletes every file that the name matches; "*" and "?" in its last component match as
  // a pattern. A file that the running user may not write is refused and kept.
  void deleteFile(std::string_view name, CallSite site = CallSite::current());

  std::size_t openCount() const { return open_.size(); }

 private:
  friend class ByteFile;
  struct OpenFile {
    int fd;
    dev_t device;
    ino_t inode;
  };
  using Entry = std::map<std::uint64_t, OpenFile>::iterator;

  // The descriptor of an open file, nullopt once it is closed.
  std::optional<int> descriptorOf(std::uint64_t id) const;
  // Takes the file out of the table and closes it, whatever the close says.
  void closeSilently(std::uint64_t id);
  // Enters an open file, known by the status of its descriptor.
  ByteFile enter(int fd, Access access, std::string name, const struct stat& st);
  // Takes the file out of the table and closes its descriptor; raises when the close fails.
  void closeEntry(Entry entry, const CallSite& site);
  bool isOpen(dev_t device, ino_t inode) const;

  std::map<std::uint64_t, OpenFile> open_;
  std::uint64_t nextId_ = 1;
};

}  // namespace kelpra
