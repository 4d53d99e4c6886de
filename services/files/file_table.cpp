#include "services/files/file_table.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "services/core/failure_table.h"
#include "services/core/run_failure.h"
#include "services/core/system_call.h"
#include "services/files/file_names.h"
#include "services/files/system_failures.h"

namespace kelpra {

namespace {

using namespace failures;

// Opening never blocks and never makes a terminal the controlling one.
constexpr int kOpenFlags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

int openFlags(Access access) {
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

// Only regular files are opened: a directory is an access error, anything else (a device, a
// FIFO, a socket) cannot take transfers at offsets.
std::optional<int> kindFailure(const struct stat& st) {
  if (S_ISREG(st.st_mode)) return std::nullopt;
  return S_ISDIR(st.st_mode) ? kPathFileAccessError : kBadFileMode;
}

// Write permission granted to nobody makes a file read-only for every user, root included.
bool isWriteProtected(const struct stat& st) {
  return (st.st_mode & 0222) == 0;
}

// Why the running user may not write the file, if so: its mode grants write to nobody (so
// that root too leaves it alone), its permissions refuse this user, or its medium is
// write-protected.
std::optional<int> writeRefusal(const std::string& path, const struct stat& st) {
  if (isWriteProtected(st)) return kPathFileAccessError;
  const auto allowed =
      retryInterrupted([&] { return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS); });
  if (allowed.ok()) return std::nullopt;
  switch (allowed.error) {
    case EACCES:
    case EPERM:
      return kPathFileAccessError;
    case EROFS:
      return kPermissionDenied;
    default:
      return failureForSystemError(FileStep::Open, allowed.error);
  }
}

bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The name as found on disk; a lookup stopped on the way raises its failure.
FoundName findOrFail(std::string_view name, const CallSite& site) {
  FoundName found = findName(name);
  if (found.error) {
    throw RunFailure(failureForSystemError(FileStep::Lookup, *found.error), site);
  }
  return found;
}

// A name to open, found on disk, and the status of the file it leads to (none when it leads
// to nothing yet). A name refused as it stands, or a lookup that fails, raises its failure.
struct NameToOpen {
  std::string path;
  std::optional<struct stat> status;
};

NameToOpen findToOpen(std::string_view name, const CallSite& site) {
  if (const auto failure = openNameFailure(name)) throw RunFailure(*failure, site);
  NameToOpen found{findOrFail(name, site).path, std::nullopt};
  struct stat st;
  const auto status = retryInterrupted([&] { return ::stat(found.path.c_str(), &st); });
  if (status.ok()) {
    found.status = st;
  } else if (status.error != ENOENT) {
    throw RunFailure(failureForSystemError(FileStep::Open, status.error), site);
  }
  return found;
}

}  // namespace

FileTable::~FileTable() {
  for (const auto& [id, file] : open_) ::close(file.fd);
}

std::optional<int> FileTable::descriptorOf(std::uint64_t id) const {
  const auto entry = open_.find(id);
  if (entry == open_.end()) return std::nullopt;
  return entry->second.fd;
}

void FileTable::closeSilently(std::uint64_t id) {
  const auto entry = open_.find(id);
  if (entry == open_.end()) return;
  ::close(entry->second.fd);
  open_.erase(entry);
}

ByteFile FileTable::openOrCreate(std::string_view name, CallSite site) {
  const NameToOpen found = findToOpen(name, site);
  const std::string& path = found.path;

  Access access = Access::ReadWrite;
  struct stat st;
  if (found.status) {
    if (const auto failure = kindFailure(*found.status)) throw RunFailure(*failure, site);
    if (isWriteProtected(*found.status)) access = Access::ReadOnly;
  } else {
    // Missing (or a link to nothing): create it empty, as an ordinary writable file.
    const auto created = retryInterrupted(
        [&] { return ::open(path.c_str(), O_CREAT | O_WRONLY | kOpenFlags, 0666); });
    if (!created.ok()) {
      throw RunFailure(failureForSystemError(FileStep::Create, created.error), site);
    }
    ::close(created.value);
  }

  while (true) {
    const auto opened =
        retryInterrupted([&] { return ::open(path.c_str(), openFlags(access) | kOpenFlags); });
    if (opened.ok()) {
      // What was opened is checked again: the name may have changed hands since the look.
      const auto failure =
          ::fstat(opened.value, &st) == 0 ? kindFailure(st) : std::optional(kPathFileAccessError);
      if (failure) {
        ::close(opened.value);
        throw RunFailure(*failure, site);
      }
      return enter(opened.value, access, path, st);
    }
    if (!isAccessRefusal(opened.error)) {
      throw RunFailure(failureForSystemError(FileStep::Open, opened.error), site);
    }
    if (access == Access::ReadOnly) throw RunFailure(kPathFileAccessError, site);
    access = access == Access::ReadWrite ? Access::WriteOnly : Access::ReadOnly;
  }
}

ByteFile FileTable::openEmptied(std::string_view name, CallSite site) {
  const NameToOpen found = findToOpen(name, site);
  const std::string& path = found.path;
  const bool existed = found.status.has_value();
  if (existed) {
    const struct stat& before = *found.status;
    if (const auto failure = kindFailure(before)) throw RunFailure(*failure, site);
    if (isOpen(before.st_dev, before.st_ino)) throw RunFailure(kFileAlreadyOpen, site);
    if (const auto failure = writeRefusal(path, before)) throw RunFailure(*failure, site);
  }

  // Missing, or a link to nothing: created where the name leads, as an ordinary writable
  // file. No O_TRUNC: nothing is emptied before it has been checked.
  const int create = existed ? 0 : O_CREAT;
  Access access = Access::ReadWrite;
  const auto openWith = [&] {
    return retryInterrupted(
        [&] { return ::open(path.c_str(), openFlags(access) | create | kOpenFlags, 0666); });
  };
  auto opened = openWith();
  if (!opened.ok() && isAccessRefusal(opened.error)) {
    access = Access::WriteOnly;
    opened = openWith();
  }
  if (!opened.ok()) {
    const FileStep step = existed ? FileStep::Open : FileStep::Create;
    throw RunFailure(failureForSystemError(step, opened.error), site);
  }

  // What was opened is checked again before it is emptied: the name may have changed hands.
  const int fd = opened.value;
  struct stat st;
  std::optional<int> failure;
  if (::fstat(fd, &st) != 0) {
    failure = kPathFileAccessError;
  } else if (const auto kind = kindFailure(st)) {
    failure = kind;
  } else if (existed ? !sameFile(st, *found.status) : isOpen(st.st_dev, st.st_ino)) {
    failure = existed ? kPathFileAccessError : kFileAlreadyOpen;
  } else if (st.st_size != 0) {
    const auto emptied = retryInterrupted([&] { return ::ftruncate(fd, 0); });
    if (!emptied.ok()) failure = failureForSystemError(FileStep::Write, emptied.error);
  }
  if (failure) {
    ::close(fd);
    throw RunFailure(*failure, site);
  }
  return enter(fd, access, path, st);
}

ByteFile FileTable::enter(int fd, Access access, std::string name, const struct stat& st) {
  const std::uint64_t id = nextId_++;
  open_.emplace(id, OpenFile{fd, st.st_dev, st.st_ino});
  return ByteFile(this, id, access, std::move(name));
}

void FileTable::close(const ByteFile& file, CallSite site) {
  if (file.table_ != this) return;
  const auto entry = open_.find(file.id_);
  if (entry != open_.end()) closeEntry(entry, site);
}

void FileTable::closeAll(CallSite site) {
  while (!open_.empty()) closeEntry(open_.begin(), site);
}

void FileTable::closeEntry(Entry entry, const CallSite& site) {
  const int fd = entry->second.fd;
  open_.erase(entry);
  // After EINTR the descriptor is gone on this platform: no retry.
  if (::close(fd) == 0) return;
  const int error = errno;
  if (error != EINTR) throw RunFailure(failureForSystemError(FileStep::Close, error), site);
}

bool FileTable::isOpen(dev_t device, ino_t inode) const {
  return std::any_of(open_.begin(), open_.end(), [&](const auto& entry) {
    return entry.second.device == device && entry.second.inode == inode;
  });
}

void FileTable::deleteFile(std::string_view name, CallSite site) {
  if (const auto failure = deleteNameFailure(name)) throw RunFailure(*failure, site);
  const SplitName split = splitName(name);

  std::vector<std::string> candidates;
  if (hasWildcard(split.last)) {
    std::string directory = split.directory;
    if (!directory.empty()) {
      directory = findOrFail(directory, site).path;
    }
    const Listing listing = listDirectory(directory.empty() ? std::string(".") : directory);
    if (listing.error) {
      throw RunFailure(failureForSystemError(FileStep::Lookup, *listing.error), site);
    }
    for (const auto& entry : listing.entries) {
      if (matchesPattern(split.last, entry)) candidates.push_back(directory + entry);
    }
  } else {
    const FoundName found = findOrFail(name, site);
    if (found.exists) candidates.push_back(found.path);
  }

  bool matched = false;
  for (const auto& path : candidates) {
    struct stat link;
    struct stat target;
    if (::lstat(path.c_str(), &link) != 0) continue;
    const bool hasTarget = ::stat(path.c_str(), &target) == 0;
    if (S_ISLNK(link.st_mode)) {
      if (hasTarget && S_ISDIR(target.st_mode)) continue;
    } else {
      // Directories never match; other things that are not files are never touched.
      if (S_ISDIR(link.st_mode)) continue;
      if (!S_ISREG(link.st_mode)) throw RunFailure(kBadFileMode, site);
    }
    matched = true;
    if (hasTarget && isOpen(target.st_dev, target.st_ino)) {
      throw RunFailure(kFileAlreadyOpen, site);
    }
    if (!S_ISLNK(link.st_mode)) {
      // A file this user may not write is read-only to them: it is not deleted either. A
      // write-protected medium is left to the deletion's own refusal.
      const auto refusal = writeRefusal(path, link);
      if (refusal == kPathFileAccessError) throw RunFailure(kPathFileAccessError, site);
    }
    const auto removed = retryInterrupted([&] { return ::unlink(path.c_str()); });
    if (!removed.ok()) {
      throw RunFailure(failureForSystemError(FileStep::Delete, removed.error), site);
    }
  }
  if (!matched) throw RunFailure(kFileNotFound, site);
}

}  // namespace kelpra
