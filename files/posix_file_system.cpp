/*
 * Carries out the file system interface on POSIX calls, handing back either a value or the errno.
 * Calls that a signal may interrupt are mostly repeated through retryInterrupted, while closing is
 * tried once. Status results, whether asked by path, by handle or for the standard streams, pass
 * through one conversion, so their identities can be compared with each other. The canonical
 * working directory is remembered between calls.
 */
#include "files/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "core/system_call.h"

namespace kelpra {

namespace {

// Opening never blocks and never makes a terminal the controlling one.
constexpr int kOpenFlags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

int accessFlags(Access access) {
  switch (access) {
    case Access::ReadWrite:
      return O_RDWR;
    case Access::WriteOnly:
      return O_WRONLY;
    case Access::ReadOnly:
      break;
  }
  return O_RDONLY;
}

FileStatus statusOf(const struct stat& st) {
  FileStatus status;
  if (S_ISREG(st.st_mode)) {
    status.kind = FileKind::Regular;
  } else if (S_ISDIR(st.st_mode)) {
    status.kind = FileKind::Directory;
  } else if (S_ISLNK(st.st_mode)) {
    status.kind = FileKind::Link;
  } else {
    status.kind = FileKind::Other;
  }
  status.identity = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
  // Drops the file type bits and keeps the permission, set-id and sticky bits: 0100644 becomes
  // 0644.
  status.mode = st.st_mode & 07777;
  status.size = st.st_size;
  return status;
}

FsResult<FileStatus> fromStat(int result, const struct stat& st) {
  if (result != 0) return {{}, errno};
  return {statusOf(st)};
}

}  // namespace

FsResult<FileStatus> PosixFileSystem::status(const std::string& path, bool followLinks) {
  struct stat st;
  const auto done = retryInterrupted(
      [&] { return followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st); });
  if (!done.ok()) return {{}, done.error};
  return {statusOf(st)};
}

FsResult<std::string> PosixFileSystem::linkTarget(const std::string& path) {
  char target[PATH_MAX];
  const auto size =
      retryInterrupted([&] { return ::readlink(path.c_str(), target, sizeof target); });
  if (!size.ok()) return {{}, size.error};
  // readlink cuts a long target short without an error, so a completely filled buffer may be a
  // truncated one and is refused. It adds no terminating zero either, hence the explicit length
  // below.
  if (static_cast<std::size_t>(size.value) >= sizeof target) return {{}, ENAMETOOLONG};
  return {std::string(target, static_cast<std::size_t>(size.value))};
}

int PosixFileSystem::listDirectory(const std::string& directory,
                                   const std::function<bool(std::string_view)>& visit) {
  DIR* dir = ::opendir(directory.c_str());
  if (dir == nullptr) return errno;
  int error = 0;
  while (true) {
    // readdir gives null both at the end and on failure, and leaves errno alone at the end.
    // Clearing it before each call tells the two apart, even when visit has changed it.
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) {
      error = errno;
      break;
    }
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    // A stop asked for by visit is no failure: error is still 0.
    if (!visit(name)) break;
  }
  ::closedir(dir);
  return error;
}

FsResult<std::string> PosixFileSystem::canonicalDirectory(const std::string& directory) {
  const bool working = directory == ".";
  // The remembered path holds only while the process stays in the same working directory; a later
  // change would go unnoticed here.
  if (working && workingDirectory_) return {*workingDirectory_};
  // Given a null buffer, realpath allocates the result with malloc, so it must be released with
  // free, on every way out.
  const std::unique_ptr<char, decltype(&::free)> path(::realpath(directory.c_str(), nullptr),
                                                      &::free);
  if (!path) return {{}, errno};
  if (working) workingDirectory_ = path.get();
  return {std::string(path.get())};
}

FsResult<FileSystem::Handle> PosixFileSystem::open(const std::string& path, Access access,
                                                   bool create) {
  const int flags = accessFlags(access) | kOpenFlags | (create ? O_CREAT : 0);
  // The mode counts only when a file is created, and the umask narrows it: with 022, 0666 becomes
  // 0644.
  const auto fd = retryInterrupted([&] { return ::open(path.c_str(), flags, 0666); });
  if (!fd.ok()) return {-1, fd.error};
  return {fd.value};
}

FsResult<FileStatus> PosixFileSystem::status(Handle handle) {
  struct stat st;
  // The structure is passed by reference and read inside fromStat, after fstat has filled it,
  // whichever argument is evaluated first.
  return fromStat(::fstat(handle, &st), st);
}

FsResult<std::size_t> PosixFileSystem::readAt(Handle handle, std::int64_t offset, char* bytes,
                                              std::size_t size) {
  const auto got = retryInterrupted([&] { return ::pread(handle, bytes, size, offset); });
  if (!got.ok()) return {0, got.error};
  return {static_cast<std::size_t>(got.value)};
}

FsResult<std::size_t> PosixFileSystem::writeAt(Handle handle, std::int64_t offset,
                                               const char* bytes, std::size_t size) {
  const auto put = retryInterrupted([&] { return ::pwrite(handle, bytes, size, offset); });
  if (!put.ok()) return {0, put.error};
  return {static_cast<std::size_t>(put.value)};
}

int PosixFileSystem::truncate(Handle handle) {
  const auto done = retryInterrupted([&] { return ::ftruncate(handle, 0); });
  return done.ok() ? 0 : done.error;
}

int PosixFileSystem::lockForWriting(Handle handle) {
  // LOCK_NB makes a held lock fail at once with EWOULDBLOCK instead of waiting. The lock belongs
  // to the open file description, so a second open in the same process conflicts too.
  const auto done = retryInterrupted([&] { return ::flock(handle, LOCK_EX | LOCK_NB); });
  return done.ok() ? 0 : done.error;
}

std::vector<FileIdentity> PosixFileSystem::standardStreams() {
  std::vector<FileIdentity> streams;
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    struct stat st;
    // A stream that is closed fails here and is left out, so the list may be shorter than three.
    if (::fstat(fd, &st) == 0) streams.push_back(statusOf(st).identity);
  }
  return streams;
}

int PosixFileSystem::close(Handle handle) {
  // After EINTR the descriptor is gone on this platform: no retry, and no failure.
  if (::close(handle) == 0) return 0;
  const int error = errno;
  return error == EINTR ? 0 : error;
}

}  // namespace kelpra
