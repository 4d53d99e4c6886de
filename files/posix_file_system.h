#pragma once

#include <optional>
#include <string>

#include "files/file_system.h"

namespace kelpra {

// The file system of this machine, through its system calls. A call interrupted by a signal
// is made again, except close, which must not be repeated. The canonical path of the working
// directory is asked once for as long as the object lives: the program never changes its
// working directory, and a run over many names in it asks for it with each.
class PosixFileSystem : public FileSystem {
 public:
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
  std::optional<std::string> workingDirectory_;
};

}  // namespace kelpra
