/*
 * Opens, reads, writes and deletes regular files through POSIX calls, turning refusals into a
 * RunFailure raised at the caller's site. FileTable owns the descriptors, keyed by id; a ByteFile
 * carries a table pointer and an id, so a transfer first looks its descriptor up. Opening finds
 * the name on disk, creates a missing file, then asks for weaker access until one is granted. A
 * file leaves the table by a close or by a write that finds the medium full. Deletion consults the
 * same table to refuse files still open.
 */
#include "services/byte_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <vector>

#include "services/failure_numbers.h"
#include "services/file_names.h"
#include "services/system_failures.h"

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
int kindFailure(const struct stat& st) {
  if (S_ISREG(st.st_mode)) return 0;
  return S_ISDIR(st.st_mode) ? kPathFileAccessError : kBadFileMode;
}

// Write permission granted to nobody makes a file read-only for every user, root included.
bool isWriteProtected(const struct stat& st) {
  return (st.st_mode & 0222) == 0;
}

// The name as found on disk; a lookup stopped on the way raises its failure.
FoundName findOrFail(std::string_view name, const CallSite& site) {
  FoundName found = findName(name);
  if (found.error != 0) {
    throw RunFailure(failureForSystemError(FileStep::Lookup, found.error), site);
  }
  return found;
}

// Checks only where a transfer starts, not where it ends. Offset has 32 bits, so the upper test
// refuses a single value, 2147483647.
void checkOffset(Offset offset, const CallSite& site) {
  if (offset < 0 || offset > kLastOffset) throw RunFailure(kBadRecordNumber, site);
}

}  // namespace

bool ByteFile::isOpen() const {
  return table_ != nullptr && table_->open_.count(id_) != 0;
}

int ByteFile::descriptor(const CallSite& site) const {
  if (table_ != nullptr) {
    const auto entry = table_->open_.find(id_);
    if (entry != table_->open_.end()) return entry->second.fd;
  }
  throw RunFailure(kBadFileNameOrNumber, site);
}

void ByteFile::readAt(Offset offset, std::string& buffer, CallSite site) const {
  checkOffset(offset, site);
  const int fd = descriptor(site);
  // Tested after the offset and the descriptor, so an empty transfer still raises for a bad offset
  // or a closed file.
  if (buffer.empty()) return;
  ssize_t got;
  do {
    got = ::pread(fd, buffer.data(), buffer.size(), offset);
  } while (got < 0 && errno == EINTR);
  if (got < 0) throw RunFailure(failureForSystemError(FileStep::Read, errno), site);
  // What the read did not deliver becomes 0: 8 bytes asked at offset 6 of a 10-byte file give got
  // = 4 and four zeros.
  std::fill(buffer.begin() + got, buffer.end(), '\0');
}

void ByteFile::writeAt(Offset offset, std::string_view bytes, CallSite site) const {
  checkOffset(offset, site);
  const int fd = descriptor(site);
  if (bytes.empty()) return;
  ssize_t put;
  do {
    put = ::pwrite(fd, bytes.data(), bytes.size(), offset);
  } while (put < 0 && errno == EINTR);
  if (put == static_cast<ssize_t>(bytes.size())) return;
  // A short write sets no errno, so ENOSPC stands in for it.
  const int error = put < 0 ? errno : ENOSPC;
  const int failure = failureForSystemError(FileStep::Write, error);
  if (failure == kDiskFull) {
    // The medium is full: the file is closed at once, keeping what it took.
    ::close(fd);
    // Dropping the entry makes every copy of the handle count as closed, and keeps the table from
    // closing a descriptor number that the system may have reused.
    table_->open_.erase(id_);
  }
  throw RunFailure(failure, site);
}

std::int32_t ByteFile::length(CallSite site) const {
  const int fd = descriptor(site);
  struct stat st;
  if (::fstat(fd, &st) != 0) throw RunFailure(failureForSystemError(FileStep::Read, errno), site);
  // A larger size is clamped: 3,000,000,000 bytes are reported as 2,147,483,647.
  return static_cast<std::int32_t>(
      std::min<off_t>(st.st_size, std::numeric_limits<std::int32_t>::max()));
}

FileTable::~FileTable() {
  for (const auto& [id, file] : open_) ::close(file.fd);
}

ByteFile FileTable::openOrCreate(std::string_view name, CallSite site) {
  if (const int failure = openNameFailure(name)) throw RunFailure(failure, site);
  const FoundName found = findOrFail(name, site);
  const std::string& path = found.path;

  Access access = Access::ReadWrite;
  struct stat st;
  if (found.exists && ::stat(path.c_str(), &st) == 0) {
    if (const int failure = kindFailure(st)) throw RunFailure(failure, site);
    // Root could open such a file for writing, so the mode decides here, not the system's answer.
    if (isWriteProtected(st)) access = Access::ReadOnly;
  } else if (found.exists && errno != ENOENT) {
    throw RunFailure(failureForSystemError(FileStep::Open, errno), site);
  } else {
    // Missing (or a link to nothing): create it empty, as an ordinary writable file.
    int fd;
    do {
      // Without O_EXCL or O_TRUNC, a file that appeared meanwhile keeps its content. This
      // descriptor serves only to create; the loop below opens the file anew.
      fd = ::open(path.c_str(), O_CREAT | O_WRONLY | kOpenFlags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) throw RunFailure(failureForSystemError(FileStep::Create, errno), site);
    ::close(fd);
  }

  // An access refusal weakens the request by one step, from ReadWrite to WriteOnly to ReadOnly; a
  // refused ReadOnly ends the loop with a failure.
  while (true) {
    const int fd = ::open(path.c_str(), openFlags(access) | kOpenFlags);
    if (fd >= 0) {
      // What was opened is checked again: the name may have changed hands since the look.
      const int failure = ::fstat(fd, &st) == 0 ? kindFailure(st) : kPathFileAccessError;
      if (failure != 0) {
        ::close(fd);
        throw RunFailure(failure, site);
      }
      return enter(fd, access, path, st);
    }
    const int error = errno;
    if (error == EINTR) continue;
    if (!isAccessRefusal(error)) {
      throw RunFailure(failureForSystemError(FileStep::Open, error), site);
    }
    if (access == Access::ReadOnly) throw RunFailure(kPathFileAccessError, site);
    access = access == Access::ReadWrite ? Access::WriteOnly : Access::ReadOnly;
  }
}

ByteFile FileTable::enter(int fd, Access access, std::string name, const struct stat& st) {
  // Ids are not handed out twice, so a handle kept after its file closed cannot reach a later file
  // that got the same descriptor number.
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

void FileTable::closeEntry(std::map<std::uint64_t, OpenFile>::iterator entry,
                           const CallSite& site) {
  const int fd = entry->second.fd;
  // The entry goes before the close, so a failing close still shrinks the table and closeAll
  // cannot meet the same file twice. The descriptor is copied first because erasing invalidates
  // the iterator.
  open_.erase(entry);
  // After EINTR the descriptor is gone on this platform: no retry.
  if (::close(fd) != 0 && errno != EINTR) {
    throw RunFailure(failureForSystemError(FileStep::Close, errno), site);
  }
}

bool FileTable::isOpen(dev_t device, ino_t inode) const {
  return std::any_of(open_.begin(), open_.end(), [&](const auto& entry) {
    return entry.second.device == device && entry.second.inode == inode;
  });
}

void FileTable::deleteFile(std::string_view name, CallSite site) {
  if (const int failure = deleteNameFailure(name)) throw RunFailure(failure, site);
  const SplitName split = splitName(name);

  std::vector<std::string> candidates;
  if (hasWildcard(split.last)) {
    std::string directory = split.directory;
    if (!directory.empty()) {
      directory = findOrFail(directory, site).path;
    }
    const auto entries = listDirectory(directory.empty() ? std::string(".") : directory);
    if (!entries) throw RunFailure(failureForSystemError(FileStep::Lookup, errno), site);
    for (const auto& entry : *entries) {
      if (matchesPattern(split.last, entry)) candidates.push_back(directory + entry);
    }
  } else {
    const FoundName found = findOrFail(name, site);
    if (found.exists) candidates.push_back(found.path);
  }

  // Stays false when the candidates have vanished or are directories, which reports the name as
  // not found. Candidates are handled one at a time, so a failure leaves the earlier ones deleted.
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
    // Device and inode are compared, not paths, so a file opened under another hard link or
    // through a symbolic link is found too.
    if (hasTarget && isOpen(target.st_dev, target.st_ino)) {
      throw RunFailure(kFileAlreadyOpen, site);
    }
    // Removing a name needs write permission on its directory, not on the file, so the file's own
    // mode must be tested here.
    if (!S_ISLNK(link.st_mode) && isWriteProtected(link)) {
      throw RunFailure(kPathFileAccessError, site);
    }
    if (::unlink(path.c_str()) != 0) {
      throw RunFailure(failureForSystemError(FileStep::Delete, errno), site);
    }
  }
  if (!matched) throw RunFailure(kFileNotFound, site);
}

}  // namespace kelpra
