#include "files/file_table.h"

#include <algorithm>
#include <cerrno>

#include "core/failure_table.h"
#include "core/run_failure.h"
#include "core/terminating_signal.h"
#include "files/system_failures.h"

namespace kelpra {

namespace {

using namespace failures;

// Only regular files are opened: a directory is an access error, anything else (a device, a
// FIFO, a socket) cannot take transfers at offsets.
std::optional<int> kindFailure(const FileStatus& status) {
  switch (status.kind) {
    case FileKind::Regular:
      return std::nullopt;
    case FileKind::Directory:
      return kPathFileAccessError;
    case FileKind::Link:
    case FileKind::Other:
      break;
  }
  return kBadFileMode;
}

// Write permission granted to nobody makes a file read-only for every user, root included.
bool isWriteProtected(const FileStatus& status) {
  return (status.mode & 0222) == 0;
}

// Raises the failure of a name that cannot be opened as it stands.
void raiseUnopenable(const ResolvedName& name, const CallSite& site) {
  if (name.failure) throw RunFailure(*name.failure, site);
  if (name.file) {
    if (const auto failure = kindFailure(*name.file)) throw RunFailure(*failure, site);
  }
}

}  // namespace

FileTable::FileTable(FileSystem& fileSystem)
    : fileSystem_(fileSystem), standardStreams_(fileSystem.standardStreams()) {}

FileTable::~FileTable() {
  for (const auto& [id, file] : open_) fileSystem_.close(file.handle);
}

ResolvedName FileTable::resolve(std::string_view name) const {
  return resolveName(fileSystem_, name);
}

ResolvedName FileTable::resolveExact(std::string_view name) const {
  return resolveExactName(fileSystem_, name);
}

const OpenFile* FileTable::openFile(std::uint64_t id) const {
  const auto entry = open_.find(id);
  return entry == open_.end() ? nullptr : &entry->second;
}

bool FileTable::isStandardStream(const ResolvedName& name) const {
  return name.file && isStandardStream(name.file->identity);
}

bool FileTable::isStandardStream(const FileIdentity& identity) const {
  return std::find(standardStreams_.begin(), standardStreams_.end(), identity) !=
         standardStreams_.end();
}

void FileTable::closeSilently(std::uint64_t id) {
  const auto entry = open_.find(id);
  if (entry == open_.end()) return;
  fileSystem_.close(entry->second.handle);
  open_.erase(entry);
}

std::optional<ByteFile> FileTable::openToRead(const ResolvedName& name, CallSite site) {
  raiseUnopenable(name, site);
  if (!name.file) return std::nullopt;
  // The run never writes its input: it asks for no more than reading.
  const auto opened = fileSystem_.open(name.path, Access::ReadOnly, false);
  if (!opened.ok()) {
    // A file that may be written but not read is no input.
    const int failure = isAccessRefusal(opened.error)
                            ? kPathFileAccessError
                            : failureForSystemError(FileStep::Open, opened.error);
    throw RunFailure(failure, site);
  }
  const FileStatus status = checkOpened(opened.value, name, site);
  return enter(opened.value, status, status.size);
}

ByteFile FileTable::openEmptied(const ResolvedName& name, CallSite site) {
  raiseUnopenable(name, site);
  const bool existed = name.file.has_value();
  if (existed) {
    if (isOpen(name.file->identity) || isStandardStream(name)) {
      throw RunFailure(kFileAlreadyOpen, site);
    }
    if (isWriteProtected(*name.file)) throw RunFailure(kPathFileAccessError, site);
  }
  // Nothing is created or emptied once a terminating signal has come.
  raiseIfTerminatingSignal();
  // Opened without emptying: nothing is emptied before what was opened has been checked.
  auto opened = fileSystem_.open(name.path, Access::ReadWrite, !existed);
  if (!opened.ok() && isAccessRefusal(opened.error)) {
    opened = fileSystem_.open(name.path, Access::WriteOnly, !existed);
  }
  if (!opened.ok()) {
    const FileStep step = existed ? FileStep::Rewrite : FileStep::Create;
    throw RunFailure(failureForSystemError(step, opened.error), site);
  }
  const FileSystem::Handle handle = opened.value;
  const FileStatus status = checkOpened(handle, name, site);
  int failure = 0;
  if (isOpen(status.identity) || isStandardStream(status.identity)) {
    failure = kFileAlreadyOpen;
  } else if (fileSystem_.lockForWriting(handle) == EWOULDBLOCK) {
    // Another run is writing it. A file system without locks takes none and goes on.
    failure = kFileAlreadyOpen;
  } else if (terminatingSignal() != 0) {
    fileSystem_.close(handle);
    raiseIfTerminatingSignal();
  } else if (status.size != 0) {
    if (const int error = fileSystem_.truncate(handle)) {
      failure = failureForSystemError(FileStep::Write, error);
    }
  }
  if (failure != 0) {
    fileSystem_.close(handle);
    throw RunFailure(failure, site);
  }
  return enter(handle, status, std::nullopt);
}

FileStatus FileTable::checkOpened(FileSystem::Handle handle, const ResolvedName& name,
                                  const CallSite& site) {
  const auto status = fileSystem_.status(handle);
  std::optional<int> failure;
  if (!status.ok()) {
    failure = kPathFileAccessError;
  } else if (const auto kind = kindFailure(status.value)) {
    failure = kind;
  } else if (name.file ? status.value.identity != name.file->identity : status.value.size != 0) {
    // The name leads elsewhere than when it was resolved: to another file, or, where nothing
    // stood, to a file that holds something.
    failure = kPathFileAccessError;
  }
  if (failure) {
    fileSystem_.close(handle);
    throw RunFailure(*failure, site);
  }
  return status.value;
}

ByteFile FileTable::enter(FileSystem::Handle handle, const FileStatus& status,
                          std::optional<std::int64_t> inputLength) {
  const std::uint64_t id = nextId_++;
  open_.emplace(id, OpenFile{handle, status.identity, inputLength});
  return ByteFile(this, id);
}

void FileTable::close(const ByteFile& file, CallSite site) {
  if (file.table_ != this) return;
  const auto entry = open_.find(file.id_);
  if (entry != open_.end()) closeEntry(entry, site);
}

void FileTable::closeInput(const ByteFile& file, CallSite site) {
  std::optional<int> failure;
  if (const OpenFile* open = file.table_ == this ? openFile(file.id_) : nullptr) {
    const auto status = fileSystem_.status(open->handle);
    if (!status.ok()) {
      failure = failureForSystemError(FileStep::Read, status.error);
    } else if (open->inputLength && status.value.size != *open->inputLength) {
      failure = kInputPastEndOfFile;
    }
  }
  close(file, site);
  if (failure) throw RunFailure(*failure, site);
}

void FileTable::closeAll(CallSite site) {
  while (!open_.empty()) closeEntry(open_.begin(), site);
}

void FileTable::closeEntry(Entry entry, const CallSite& site) {
  const FileSystem::Handle handle = entry->second.handle;
  open_.erase(entry);
  if (const int error = fileSystem_.close(handle)) {
    throw RunFailure(failureForSystemError(FileStep::Close, error), site);
  }
}

bool FileTable::isOpen(const FileIdentity& identity) const {
  return std::any_of(open_.begin(), open_.end(),
                     [&](const auto& entry) { return entry.second.identity == identity; });
}

}  // namespace kelpra
