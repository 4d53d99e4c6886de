#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "files/file_system.h"

namespace kelpra::test {

// A file system in memory, for runs of the file table and the whole conversion in the test's
// own process: directories, regular files, symbolic links and other things (a device, a
// FIFO), with the permissions of a user who owns every file and has no rights beyond (read
// needs 0400, write 0200, listing a directory 0400). A directory lists its entries in the
// order they were made, and its size grows with them as on the usual file systems. Each file
// has a write lock that one handle at a time may hold. Faults are injected at each call
// through `fault`.
class MemoryFileSystem : public FileSystem {
 public:
  // The bytes a directory's size grows by with each entry.
  static constexpr std::size_t kDirectoryEntryBytes = 32;

  // The calls a fault can be injected at.
  enum class Call { Open, Read, Write, Truncate, Close, Status, List };
  // Called before each call of those kinds with its number among the calls of its kind
  // (counted from 0) and the path the file was opened by (the path asked about, for the
  // status of a path and a listing). An errno makes the call fail with
  // it (a close closes all the same); 0 lets it go on. It may change the file system first.
  using Fault = std::function<int(Call call, std::size_t index, const std::string& path)>;

  // An empty root directory, which is the working directory.
  MemoryFileSystem();

  // Each makes one thing in a directory that exists, where nothing stands yet.
  void addDirectory(const std::string& path);
  void addFile(const std::string& path, std::string bytes, unsigned mode = 0644);
  void addLink(const std::string& path, std::string target);
  // A device, a FIFO or a socket: something that is not a file.
  void addOther(const std::string& path);
  // Changes the bytes of the file the path leads to, as another program writing it would.
  void setBytes(const std::string& path, std::string bytes);
  // Changes the permission bits of what the path leads to.
  void chmod(const std::string& path, unsigned mode);
  // Takes the entry away; a file stays readable through the handles open on it.
  void remove(const std::string& path);
  void setWorkingDirectory(const std::string& path);

  // The bytes of the file the path leads to, if it is one.
  std::optional<std::string> bytesOf(const std::string& path) const;
  // The entries of a directory, in the order it lists them.
  std::vector<std::string> entriesOf(const std::string& directory) const;
  std::size_t openHandles() const { return handles_.size(); }
  std::size_t listings() const { return listings_; }
  // Every write made, in order.
  struct Write {
    std::string path;
    std::int64_t offset;
    std::size_t size;
  };
  const std::vector<Write>& writes() const { return writes_; }

  Fault fault;
  // The paths of the files that the process's standard streams are, as standardStreams()
  // gives them.
  std::vector<std::string> standardStreamPaths;
  // Takes the write lock of the file at the path as another run would, until released.
  void lockAsAnotherRun(const std::string& path);
  void releaseOtherRunsLock(const std::string& path);

  FsResult<FileStatus> status(const std::string& path, bool followLinks) override;
  FsResult<std::string> linkTarget(const std::string& path) override;
  int listDirectory(const std::string& directory,
                    const std::function<bool(std::string_view)>& visit) override;
  FsResult<std::string> canonicalDirectory(const std::string& directory) override;
  FsResult<Handle> open(const std::string& path, Access access, bool create) override;
  FsResult<FileStatus> status(Handle handle) override;
  FsResult<std::size_t> readAt(Handle handle, std::int64_t offset, char* bytes,
                               std::size_t size) override;
  FsResult<std::size_t> writeAt(Handle handle, std::int64_t offset, const char* bytes,
                                std::size_t size) override;
  int truncate(Handle handle) override;
  int lockForWriting(Handle handle) override;
  std::vector<FileIdentity> standardStreams() override;
  int close(Handle handle) override;

 private:
  using Inode = std::uint64_t;
  struct Node {
    Node(FileKind kind, unsigned mode) : kind(kind), mode(mode) {}
    FileKind kind;
    unsigned mode;
    // A file's bytes, a link's target.
    std::string bytes;
    // A directory's entries and the directory it stands in.
    std::vector<std::pair<std::string, Inode>> entries;
    Inode parent = 0;
  };
  // Where a path leads: the node (0 when there is none, with the errno), and the directory and
  // name of its last component, where a missing one would be made.
  struct Found {
    Inode node = 0;
    int error = 0;
    Inode directory = 0;
    std::string last;
  };
  struct OpenHandle {
    Inode node;
    Access access;
    std::string path;
  };

  Found lookup(Inode start, const std::string& path, bool followLast, int depth = 0) const;
  Found lookup(const std::string& path, bool followLast) const {
    return lookup(workingDirectory_, path, followLast);
  }
  Inode make(const std::string& path, Node node);
  FileStatus statusOf(Inode inode) const;
  // The fault for the next call of the kind, or 0.
  int faultAt(Call call, const std::string& path);
  const OpenHandle* handle(Handle handle) const;

  std::map<Inode, Node> nodes_;
  Inode root_ = 1;
  Inode workingDirectory_ = 1;
  Inode nextInode_ = 2;
  std::map<Handle, OpenHandle> handles_;
  // The holder of each file's write lock: a handle, or kOtherRun.
  static constexpr Handle kOtherRun = -1;
  std::map<Inode, Handle> locks_;
  Handle nextHandle_ = 3;
  std::map<Call, std::size_t> calls_;
  std::size_t listings_ = 0;
  std::vector<Write> writes_;
};

}  // namespace kelpra::test
