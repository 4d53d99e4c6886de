#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "core/call_site.h"
#include "files/byte_file.h"
#include "files/file_system.h"
#include "files/resolved_name.h"

namespace kelpra {

// The set of open files, on a file system. Whatever is still open when the table goes away is
// closed, silently. Each open raises the failure of a name that cannot be opened, and checks
// what it opened against the name's resolution: a name that leads elsewhere by then is
// refused, and nothing is changed. The files of the process's own standard streams are never
// written.
class FileTable {
 public:
  explicit FileTable(FileSystem& fileSystem);
  FileTable(const FileTable&) = delete;
  FileTable& operator=(const FileTable&) = delete;
  ~FileTable();

  // The name resolved on this table's file system, once for the check and the open.
  ResolvedName resolve(std::string_view name) const;
  // The name exactly as given (see resolveExactName), once for the check and the open.
  ResolvedName resolveExact(std::string_view name) const;
  // True when the name leads to the file of one of the process's standard streams, which no
  // run may write.
  bool isStandardStream(const ResolvedName& name) const;
  // Opens the file the name leads to for reading, read-only. Nothing when no file stands
  // there; only regular files are opened. The file is an input: it is what it held when it
  // was opened, so its length is the one it had then, bytes beyond it read as 0 and are never
  // asked for, and a read that finds fewer bytes than that length holds fails with "Input
  // past end of file"; closeInput finds a length that changed since.
  std::optional<ByteFile> openToRead(const ResolvedName& name, CallSite site = CallSite::current());
  // Opens the file the name leads to for writing and empties it, or creates it empty when
  // it is missing, through symbolic links as a shell's ">" follows them. An existing file
  // keeps its other links, its owner and its mode. A file that the running user may not
  // write, that nobody may write, that is open in this table or is one of the standard
  // streams, or that another run is writing (it holds the file's write lock), is refused and
  // left alone. The write lock is held until the file is closed. A terminating signal that
  // has come ends the run before anything is created or emptied.
  ByteFile openEmptied(const ResolvedName& name, CallSite site = CallSite::current());
  // Closing a file that is no longer open does nothing.
  void close(const ByteFile& file, CallSite site = CallSite::current());
  // Closes an input once it has been read: one whose length changed since it was opened is no
  // longer the file that was read, and fails with "Input past end of file" (closed all the
  // same).
  void closeInput(const ByteFile& file, CallSite site = CallSite::current());
  // Closes every open file; a close that fails is raised after its file has left the table,
  // so calling again closes the rest.
  void closeAll(CallSite site = CallSite::current());

 private:
  friend class ByteFile;
  using Entry = std::map<std::uint64_t, OpenFile>::iterator;

  FileSystem& fileSystem() const { return fileSystem_; }
  // The open file, null once it is closed.
  const OpenFile* openFile(std::uint64_t id) const;
  // Takes the file out of the table and closes it, whatever the close says.
  void closeSilently(std::uint64_t id);
  // Checks what the handle opened: a regular file, the one that was resolved (or, where
  // nothing stood, an empty one). Gives its status, or closes the handle and raises.
  FileStatus checkOpened(FileSystem::Handle handle, const ResolvedName& name, const CallSite& site);
  ByteFile enter(FileSystem::Handle handle, const FileStatus& status,
                 std::optional<std::int64_t> inputLength);
  // Takes the file out of the table and closes its handle; raises when the close fails.
  void closeEntry(Entry entry, const CallSite& site);
  bool isOpen(const FileIdentity& identity) const;
  bool isStandardStream(const FileIdentity& identity) const;

  FileSystem& fileSystem_;
  std::vector<FileIdentity> standardStreams_;
  std::map<std::uint64_t, OpenFile> open_;
  std::uint64_t nextId_ = 1;
};

}  // namespace kelpra
