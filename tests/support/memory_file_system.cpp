/*
 * Keeps a tree of numbered nodes in a map and answers calls on it with errno values. Names live in
 * the directories' entry lists, and lookup turns a path into a node number, 0 meaning that none
 * was found. Handles and locks refer to nodes by number, and nodes are never erased, so a file
 * whose entry is gone still serves its open handles. Misuse while building the tree raises
 * std::logic_error, whereas the FileSystem calls return their errors, the hooked ones after asking
 * the fault hook.
 */
#include "tests/support/memory_file_system.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace kelpra::test {

namespace {

// As many links as the system follows in one name.
constexpr int kMostLinks = 40;

// Empty parts are dropped: "/a//b/" gives "a" and "b", and "/" gives nothing.
std::vector<std::string> componentsOf(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    const auto slash = std::min(path.find('/', start), path.size());
    if (slash > start) parts.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  return parts;
}

}  // namespace

// The root is its own parent, so ".." at the top stays there.
MemoryFileSystem::MemoryFileSystem() {
  Node root(FileKind::Directory, 0755);
  root.parent = root_;
  nodes_.emplace(root_, std::move(root));
}

// Walks the components from the root or from the start directory. When just the last one is
// missing, the result carries ENOENT together with its directory and name, so that a caller can
// create it; when an earlier one is missing, the directory stays 0.
MemoryFileSystem::Found MemoryFileSystem::lookup(Inode start, const std::string& path,
                                                 bool followLast, int depth) const {
  Found found;
  // The depth grows by one with each nested link, so a link that leads to itself ends here instead
  // of recursing forever.
  if (depth > kMostLinks) {
    found.error = ELOOP;
    return found;
  }
  if (path.empty()) {
    found.error = ENOENT;
    return found;
  }
  Inode directory = path.front() == '/' ? root_ : start;
  const std::vector<std::string> parts = componentsOf(path);
  const bool trailingSlash = path.back() == '/';
  // A path of slashes alone leads to the root, with no parent directory or name to report.
  if (parts.empty()) {
    found.node = directory;
    return found;
  }
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const bool last = i + 1 == parts.size();
    const std::string& part = parts[i];
    const Node& here = nodes_.at(directory);
    if (here.kind != FileKind::Directory) {
      found.error = ENOTDIR;
      return found;
    }
    Inode next = 0;
    if (part == ".") {
      next = directory;
    } else if (part == "..") {
      next = here.parent;
    } else {
      for (const auto& [name, inode] : here.entries) {
        if (name == part) next = inode;
      }
    }
    // Noted before the check for a missing entry, because creating a file needs both.
    if (last) {
      found.directory = directory;
      found.last = part;
    }
    if (next == 0) {
      found.error = ENOENT;
      return found;
    }
    const Node& node = nodes_.at(next);
    if (node.kind == FileKind::Link && (!last || followLast || trailingSlash)) {
      // A relative target counts from the directory that holds the link. For a last component the
      // target's result is returned whole, so opening a dangling link with create makes the file
      // where the link points.
      const Found target = lookup(directory, node.bytes, true, depth + 1);
      if (last) return target;
      // Just the error is taken over here: the target's directory and name would invite a caller
      // to create something in the middle of the path.
      if (target.error != 0) {
        found.error = target.error;
        found.directory = 0;
        return found;
      }
      next = target.node;
    }
    if (last) {
      if (trailingSlash && nodes_.at(next).kind != FileKind::Directory) {
        found.error = ENOTDIR;
        return found;
      }
      found.node = next;
      return found;
    }
    directory = next;
  }
  return found;
}

// The last link is not followed, so a link already standing at the path counts as occupied, even a
// dangling one.
MemoryFileSystem::Inode MemoryFileSystem::make(const std::string& path, Node node) {
  const Found found = lookup(path, false);
  if (found.node != 0 || found.directory == 0) {
    throw std::logic_error("cannot make " + path + " in the memory file system");
  }
  const Inode inode = nextInode_++;
  if (node.kind == FileKind::Directory) node.parent = found.directory;
  nodes_.emplace(inode, std::move(node));
  nodes_.at(found.directory).entries.emplace_back(found.last, inode);
  return inode;
}

void MemoryFileSystem::addDirectory(const std::string& path) {
  make(path, Node(FileKind::Directory, 0755));
}

void MemoryFileSystem::addFile(const std::string& path, std::string bytes, unsigned mode) {
  Node node(FileKind::Regular, mode);
  node.bytes = std::move(bytes);
  make(path, std::move(node));
}

void MemoryFileSystem::addLink(const std::string& path, std::string target) {
  Node node(FileKind::Link, 0777);
  node.bytes = std::move(target);
  make(path, std::move(node));
}

void MemoryFileSystem::addOther(const std::string& path) {
  make(path, Node(FileKind::Other, 0666));
}

// The node stays the same, so handles already open on the file read the new bytes. Neither the
// write log nor the fault hook sees the change.
void MemoryFileSystem::setBytes(const std::string& path, std::string bytes) {
  const Found found = lookup(path, true);
  if (found.node == 0 || nodes_.at(found.node).kind != FileKind::Regular) {
    throw std::logic_error("no file to change at " + path);
  }
  nodes_.at(found.node).bytes = std::move(bytes);
}

// Permissions are checked when a file is opened, so handles already open keep their access.
void MemoryFileSystem::chmod(const std::string& path, unsigned mode) {
  const Found found = lookup(path, true);
  if (found.node == 0) throw std::logic_error("nothing to change at " + path);
  nodes_.at(found.node).mode = mode;
}

// Takes away a link itself, not what it points to. The node stays in the map for the handles open
// on it.
void MemoryFileSystem::remove(const std::string& path) {
  const Found found = lookup(path, false);
  if (found.node == 0) throw std::logic_error("nothing to remove at " + path);
  auto& entries = nodes_.at(found.directory).entries;
  entries.erase(std::find_if(entries.begin(), entries.end(),
                             [&](const auto& entry) { return entry.second == found.node; }));
}

void MemoryFileSystem::setWorkingDirectory(const std::string& path) {
  const Found found = lookup(path, true);
  if (found.node == 0 || nodes_.at(found.node).kind != FileKind::Directory) {
    throw std::logic_error("no directory " + path);
  }
  workingDirectory_ = found.node;
}

std::optional<std::string> MemoryFileSystem::bytesOf(const std::string& path) const {
  const Found found = lookup(path, true);
  if (found.node == 0 || nodes_.at(found.node).kind != FileKind::Regular) return std::nullopt;
  return nodes_.at(found.node).bytes;
}

std::vector<std::string> MemoryFileSystem::entriesOf(const std::string& directory) const {
  std::vector<std::string> names;
  const Found found = lookup(directory, true);
  if (found.node == 0) return names;
  for (const auto& [name, inode] : nodes_.at(found.node).entries) names.push_back(name);
  return names;
}

// The first part of the identity is the same for every node, so the inode alone tells two apart. A
// directory of 3 entries has size 96; a link's size is the length of its target.
FileStatus MemoryFileSystem::statusOf(Inode inode) const {
  const Node& node = nodes_.at(inode);
  FileStatus status;
  status.kind = node.kind;
  status.identity = {1, inode};
  status.mode = node.mode;
  status.size = static_cast<std::int64_t>(node.kind == FileKind::Directory
                                              ? node.entries.size() * kDirectoryEntryBytes
                                              : node.bytes.size());
  return status;
}

// The call is counted even when no hook is set, so the index does not depend on when a test
// installs one.
int MemoryFileSystem::faultAt(Call call, const std::string& path) {
  const std::size_t index = calls_[call]++;
  return fault ? fault(call, index, path) : 0;
}

// The pointer into the map stays valid while other handles come and go, until this one is erased.
const MemoryFileSystem::OpenHandle* MemoryFileSystem::handle(Handle handle) const {
  const auto open = handles_.find(handle);
  return open == handles_.end() ? nullptr : &open->second;
}

FsResult<FileStatus> MemoryFileSystem::status(const std::string& path, bool followLinks) {
  // The hook runs before the lookup, so changes it makes to the tree are already seen by this
  // call.
  if (const int error = faultAt(Call::Status, path)) return {{}, error};
  const Found found = lookup(path, followLinks);
  if (found.node == 0) return {{}, found.error};
  return {statusOf(found.node)};
}

FsResult<std::string> MemoryFileSystem::linkTarget(const std::string& path) {
  const Found found = lookup(path, false);
  if (found.node == 0) return {{}, found.error};
  const Node& node = nodes_.at(found.node);
  if (node.kind != FileKind::Link) return {{}, EINVAL};
  return {node.bytes};
}

int MemoryFileSystem::listDirectory(const std::string& directory,
                                    const std::function<bool(std::string_view)>& visit) {
  ++listings_;
  if (const int error = faultAt(Call::List, directory)) return error;
  const Found found = lookup(directory, true);
  if (found.node == 0) return found.error;
  const Node& node = nodes_.at(found.node);
  if (node.kind != FileKind::Directory) return ENOTDIR;
  if ((node.mode & 0400) == 0) return EACCES;
  // The visitor may add or remove entries, which would invalidate an iteration over the live list,
  // so a copy is walked.
  const auto entries = node.entries;
  for (const auto& [name, inode] : entries) {
    if (!visit(name)) break;
  }
  return 0;
}

// Follows the links first, then climbs from parent to parent, finding each name by its inode and
// putting it in front: "/b" becomes "/a/b". The root adds no name and comes out as "/".
FsResult<std::string> MemoryFileSystem::canonicalDirectory(const std::string& directory) {
  const Found found = lookup(directory, true);
  if (found.node == 0) return {{}, found.error};
  if (nodes_.at(found.node).kind != FileKind::Directory) return {{}, ENOTDIR};
  std::string path;
  for (Inode inode = found.node; inode != root_;) {
    const Inode parent = nodes_.at(inode).parent;
    for (const auto& [name, entry] : nodes_.at(parent).entries) {
      if (entry == inode) path = "/" + name + path;
    }
    inode = parent;
  }
  return {path.empty() ? "/" : path};
}

FsResult<FileSystem::Handle> MemoryFileSystem::open(const std::string& path, Access access,
                                                    bool create) {
  if (const int error = faultAt(Call::Open, path)) return {-1, error};
  const Found found = lookup(path, true);
  Inode inode = found.node;
  if (inode == 0) {
    // Creation needs a missing last component in an existing directory; a missing directory on the
    // way leaves found.directory at 0 and fails even with create.
    if (found.error != ENOENT || !create || found.directory == 0) return {-1, found.error};
    inode = nextInode_++;
    nodes_.emplace(inode, Node(FileKind::Regular, 0644));
    nodes_.at(found.directory).entries.emplace_back(found.last, inode);
  }
  const Node& node = nodes_.at(inode);
  const bool reads = access != Access::WriteOnly;
  const bool writes = access != Access::ReadOnly;
  // A directory opens for reading whatever its mode; reading bytes through that handle then fails
  // with EISDIR.
  if (node.kind == FileKind::Directory && writes) return {-1, EISDIR};
  if (node.kind != FileKind::Directory &&
      ((reads && (node.mode & 0400) == 0) || (writes && (node.mode & 0200) == 0))) {
    return {-1, EACCES};
  }
  // Numbers are not reused, so a closed handle keeps failing with EBADF instead of reaching a
  // later file.
  const Handle opened = nextHandle_++;
  handles_.emplace(opened, OpenHandle{inode, access, path});
  return {opened};
}

FsResult<FileStatus> MemoryFileSystem::status(Handle handle) {
  const OpenHandle* open = this->handle(handle);
  if (open == nullptr) return {{}, EBADF};
  return {statusOf(open->node)};
}

// A handle that is unknown or not open for reading fails before the fault hook, so such a call is
// not counted.
FsResult<std::size_t> MemoryFileSystem::readAt(Handle handle, std::int64_t offset, char* bytes,
                                               std::size_t size) {
  const OpenHandle* open = this->handle(handle);
  if (open == nullptr || open->access == Access::WriteOnly) return {0, EBADF};
  if (const int error = faultAt(Call::Read, open->path)) return {0, error};
  const Node& node = nodes_.at(open->node);
  if (node.kind == FileKind::Directory) return {0, EISDIR};
  const auto start = static_cast<std::size_t>(offset);
  // Also keeps the subtraction below from wrapping. A read that crosses the end returns a short
  // count and leaves the rest of the buffer untouched.
  if (start >= node.bytes.size()) return {0};
  const std::size_t count = std::min(size, node.bytes.size() - start);
  std::memcpy(bytes, node.bytes.data() + start, count);
  return {count};
}

FsResult<std::size_t> MemoryFileSystem::writeAt(Handle handle, std::int64_t offset,
                                                const char* bytes, std::size_t size) {
  const OpenHandle* open = this->handle(handle);
  if (open == nullptr || open->access == Access::ReadOnly) return {0, EBADF};
  if (const int error = faultAt(Call::Write, open->path)) return {0, error};
  std::string& data = nodes_.at(open->node).bytes;
  const auto start = static_cast<std::size_t>(offset);
  // Grows the file but never shortens it, filling a gap with zeros: 2 bytes at offset 6 of a
  // 4-byte file make it 8 long, with zeros at 4 and 5.
  if (data.size() < start + size) data.resize(start + size, '\0');
  std::memcpy(data.data() + start, bytes, size);
  // Logged after the copy, so failed writes do not appear.
  writes_.push_back({open->path, offset, size});
  return {size};
}

int MemoryFileSystem::truncate(Handle handle) {
  const OpenHandle* open = this->handle(handle);
  if (open == nullptr) return EBADF;
  if (open->access == Access::ReadOnly) return EINVAL;
  if (const int error = faultAt(Call::Truncate, open->path)) return error;
  nodes_.at(open->node).bytes.clear();
  return 0;
}

// Does not wait. If handle 3 holds the lock, asking again through 3 succeeds, while handle 4 on
// the same file gets EWOULDBLOCK, whatever path it was opened by.
int MemoryFileSystem::lockForWriting(Handle handle) {
  const OpenHandle* open = this->handle(handle);
  if (open == nullptr) return EBADF;
  const auto [lock, taken] = locks_.emplace(open->node, handle);
  return taken || lock->second == handle ? 0 : EWOULDBLOCK;
}

// Paths are resolved at each call; those that lead nowhere are left out.
std::vector<FileIdentity> MemoryFileSystem::standardStreams() {
  std::vector<FileIdentity> streams;
  for (const auto& path : standardStreamPaths) {
    const Found found = lookup(path, true);
    if (found.node != 0) streams.push_back(statusOf(found.node).identity);
  }
  return streams;
}

// The holder is a number that open never gives to a handle, so closing handles cannot release this
// lock.
void MemoryFileSystem::lockAsAnotherRun(const std::string& path) {
  const Found found = lookup(path, true);
  if (found.node == 0) throw std::logic_error("nothing to lock at " + path);
  locks_[found.node] = kOtherRun;
}

// A lock held by one of this object's own handles is left alone.
void MemoryFileSystem::releaseOtherRunsLock(const std::string& path) {
  const Found found = lookup(path, true);
  if (found.node != 0 && locks_.count(found.node) && locks_[found.node] == kOtherRun) {
    locks_.erase(found.node);
  }
}

// The lock goes only if this handle holds it. The path is copied first because erasing the handle
// destroys it, and the fault is asked last, so a close reported as failed has still released
// everything.
int MemoryFileSystem::close(Handle handle) {
  const OpenHandle* open = this->handle(handle);
  if (open == nullptr) return EBADF;
  const std::string path = open->path;
  if (const auto lock = locks_.find(open->node); lock != locks_.end() && lock->second == handle) {
    locks_.erase(lock);
  }
  handles_.erase(handle);
  return faultAt(Call::Close, path);
}

}  // namespace kelpra::test
