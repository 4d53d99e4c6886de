#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kelpra {

// What a file is, as far as opening it cares: devices, FIFOs and sockets are all "other".
enum class FileKind { Regular, Directory, Link, Other };

// The access an open asks for.
enum class Access { ReadWrite, WriteOnly, ReadOnly };

// Which file a name or an open file leads to: two names of one file give the same identity.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;

  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

struct FileStatus {
  FileKind kind = FileKind::Regular;
  FileIdentity identity;
  // The permission bits.
  unsigned mode = 0;
  std::int64_t size = 0;
};

// What a call of the file system gave: its value, or the errno it failed with (not 0).
template <typename T>
struct FsResult {
  T value{};
  int error = 0;

  bool ok() const { return error == 0; }
};

// The file system under the file table: the few calls that finding, opening, reading and
// writing a file make, each one call of the system (or of its stand-in in the tests). Failures
// are errno values; what they mean to the run is decided above this interface.
class FileSystem {
 public:
  using Handle = int;

  virtual ~FileSystem() = default;

  // What the path names: with followLinks what its links lead to, else a link itself.
  virtual FsResult<FileStatus> status(const std::string& path, bool followLinks) = 0;
  // The target of the symbolic link at the path, as it is stored.
  virtual FsResult<std::string> linkTarget(const std::string& path) = 0;
  // Gives visit the name of every entry of the directory but "." and "..", in the order the
  // directory lists them, until visit returns false. 0, or the errno of a directory that
  // cannot be read.
  virtual int listDirectory(const std::string& directory,
                            const std::function<bool(std::string_view)>& visit) = 0;
  // The absolute path of the directory without ".", ".." or links.
  virtual FsResult<std::string> canonicalDirectory(const std::string& directory) = 0;

  // Opens what the path leads to. With create, a missing file (or the missing target of a
  // link) is created empty as an ordinary writable file. Opening never blocks and never makes
  // a terminal the controlling one.
  virtual FsResult<Handle> open(const std::string& path, Access access, bool create) = 0;
  virtual FsResult<FileStatus> status(Handle handle) = 0;
  // Reads up to size bytes at the offset; fewer only at the end of the file.
  virtual FsResult<std::size_t> readAt(Handle handle, std::int64_t offset, char* bytes,
                                       std::size_t size) = 0;
  // Writes up to size bytes at the offset; fewer when the medium is full.
  virtual FsResult<std::size_t> writeAt(Handle handle, std::int64_t offset, const char* bytes,
                                        std::size_t size) = 0;
  // Empties the file. 0 or the errno.
  virtual int truncate(Handle handle) = 0;
  // Takes the advisory lock that a writer of the file holds while it writes; it lasts until
  // the handle is closed. EWOULDBLOCK when another open of the file holds it. 0 or the errno.
  virtual int lockForWriting(Handle handle) = 0;
  // The files that the process's own standard input, output and error are, where they can
  // be asked.
  virtual std::vector<FileIdentity> standardStreams() = 0;
  // The handle is gone afterwards, whatever the answer. 0 or the errno.
  virtual int close(Handle handle) = 0;
};

}  // namespace kelpra
