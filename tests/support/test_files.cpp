/*
 * Gives tests a scratch directory and small helpers for whole files. Setup that cannot go on
 * throws std::runtime_error, while lookups report absence in their result: false, an empty list or
 * an empty string.
 */
#include "tests/support/test_files.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace kelpra::test {

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern =
      std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/kelpra-test-XXXXXX";
  // mkdtemp writes the real name over the X's in place, so pattern has to be a writable buffer and
  // is copied to path_ only afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // With an error_code, remove_all reports file errors there instead of throwing out of the
  // destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void writeFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool fileExists(const std::string& path) {
  struct stat st;
  // lstat does not follow links, so a dangling symbolic link counts as existing.
  return ::lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> filesIn(const std::string& folder, std::string_view suffix) {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string_view name = entry->d_name;
      // The length test comes first because the subtraction would wrap for a name shorter than the
      // suffix.
      if (name.front() != '.' && name.size() >= suffix.size() &&
          name.substr(name.size() - suffix.size()) == suffix) {
        names.emplace_back(name);
      }
    }
    ::closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string corpusDir() {
  struct stat st;
  if (::stat(KELPRA_CORPUS_DIR "/basic", &st) != 0) return "";
  return KELPRA_CORPUS_DIR;
}

}  // namespace kelpra::test
