#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string_view>

#include "core/call_site.h"
#include "files/byte_file.h"
#include "files/file_system.h"
#include "files/resolved_name.h"

namespace kelpra {

// The set of open files, on a file system. Whatever is still open when the table goes away is
// closed, silently. Each open raises the failure of a name that cannot be opened, and checks
// what it opened against the name's resolution: a name that leads elsewhere by then is
// refused, and nothing is changed.
class FileTable {
 public:
  explicit FileTable(FileSystem& fileSystem) : fileSystem_(fileSystem) {}
  FileTable(const FileTable&) = delete;
  FileTable& operator=(const FileTable&) = delete;
  ~FileTable();

  // The name resolved on this table's file system, once for the check and the open.
  ResolvedName resolve(std::string_view name) const;
  // The name exactly as given (see resolveExactName), once for the check and the open.
  ResolvedName resolveExact(std::string_view name) const;
  // Opens the file the name leads to for reading: with read and write access where it grants
  // them, else read-only, never write-only. Nothing when no file stands there; only regular
  // files are opened.
  std::optional<ByteFile> openToRead(const ResolvedName& name, CallSite site = CallSite::current());
  // Opens the file the name leads to for writing and empties it, or creates it empty when
  // it is missing, through symbolic links as a shell's ">" follows them. An existing file
  // keeps its other links, its owner and its mode. A file that the running user may not
  // write, that nobody may write, or that is open in this table is refused and left alone.
  ByteFile openEmptied(const ResolvedName& name, CallSite site = CallSite::current());
  // Closing a file that is no longer open does nothing.
  void close(const ByteFile& file, CallSite site = CallSite::current());
  // Closes every open file; a close that fails is raised after its file has left the table,
  // so calling again closes the rest.
  void closeAll(CallSite site = CallSite::current());

 private:
  friend class ByteFile;
  struct OpenFile {
    FileSystem::Handle handle;
    FileIdentity identity;
  };
  using Entry = std::map<std::uint64_t, OpenFile>::iterator;

  FileSystem& fileSystem() const { return fileSystem_; }
  // The handle of an open file, nullopt once it is closed.
  std::optional<FileSystem::Handle> handleOf(std::uint64_t id) const;
  // Takes the file out of the table and closes it, whatever the close says.
  void closeSilently(std::uint64_t id);
  // Checks what the handle opened: a regular file, the one that was resolved (or, where
  // nothing stood, an empty one). Gives its status, or closes the handle and raises.
  FileStatus checkOpened(FileSystem::Handle handle, const ResolvedName& name, const CallSite& site);
  ByteFile enter(FileSystem::Handle handle, const FileStatus& status);
  // Takes the file out of the table and closes its handle; raises when the close fails.
  void closeEntry(Entry entry, const CallSite& site);
  bool isOpen(const FileIdentity& identity) const;

  FileSystem& fileSystem_;
  std::map<std::uint64_t, OpenFile> open_;
  std::uint64_t nextId_ = 1;
};

}  // namespace kelpra
