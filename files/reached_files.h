#pragma once

#include <cstddef>
#include <string>
#include <unordered_set>

#include "files/file_system.h"
#include "files/resolved_name.h"

namespace kelpra {

// The files that a set of names reach: whether a name reaches one of them is what
// namesSameFile says of the name and each name added, asked in constant time, so that a run
// over many names can check each against all the others.
class ReachedFiles {
 public:
  void add(const ResolvedName& name);
  bool reachedBy(const ResolvedName& name) const;

 private:
  struct IdentityHash {
    std::size_t operator()(const FileIdentity& identity) const {
      return std::hash<std::uint64_t>()(identity.inode * 31 + identity.device);
    }
  };

  // The places compare without regard to case, as namesSameFile compares them.
  struct PlaceHash {
    std::size_t operator()(const std::string& place) const;
  };
  struct PlaceEqual {
    bool operator()(const std::string& a, const std::string& b) const;
  };

  std::unordered_set<FileIdentity, IdentityHash> identities_;
  std::unordered_set<std::string, PlaceHash, PlaceEqual> places_;
};

}  // namespace kelpra
