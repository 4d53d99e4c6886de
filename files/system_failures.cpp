#include "files/system_failures.h"

#include <cerrno>

#include "core/failure_table.h"

namespace kelpra {

using namespace failures;

namespace {

// The steps that write to the medium's directory or to a file kept on it.
bool writesTheMedium(FileStep step) {
  return step == FileStep::Create || step == FileStep::Rewrite;
}

}  // namespace

bool isAccessRefusal(int error) {
  // A busy executable refuses only write access; a read-only medium refuses it too.
  return error == EACCES || error == EPERM || error == EROFS || error == ETXTBSY;
}

int failureForSystemError(FileStep step, int error) {
  switch (error) {
    case ENOTDIR:
      return kPathNotFound;
    case ENAMETOOLONG:
      return kBadFileName;
    case EIO:
      return kDeviceIoError;
    case ETXTBSY:
    case EBUSY:
      return kPermissionDenied;
    case EROFS:
      // A write-protected medium.
      return writesTheMedium(step) ? kPermissionDenied : kPathFileAccessError;
    case ENOSPC:
    case EDQUOT:
      if (step == FileStep::Create) return kTooManyFiles;
      if (step == FileStep::Write || step == FileStep::Close) return kDiskFull;
      return kPathFileAccessError;
    case EFBIG:
      return step == FileStep::Write ? kDiskFull : kPathFileAccessError;
    case ENOENT:
      // A new file cannot be made where a directory is missing: the name's own were found,
      // so one that a symbolic link leads into, or one taken away meanwhile.
      if (step == FileStep::Lookup || step == FileStep::Create) return kPathNotFound;
      if (step == FileStep::Open || step == FileStep::Rewrite) return kFileNotFound;
      return kPathFileAccessError;
    default:
      // EACCES, EPERM, no descriptor left, and every other refusal.
      return kPathFileAccessError;
  }
}

}  // namespace kelpra
