#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kelpra::test {

// A directory of the test's own, removed with everything in it when the object goes away.
class TempDir {
 public:
  TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();

  const std::string& path() const { return path_; }
  // The path of a name inside the directory.
  std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  std::string path_;
};

void writeFile(const std::string& path, std::string_view bytes);
std::string readFile(const std::string& path);
bool fileExists(const std::string& path);

// The names of the files in the folder that end with the suffix, in byte order.
std::vector<std::string> filesIn(const std::string& folder, std::string_view suffix = "");

// The corpus folder of real programs, or "" when it is absent.
std::string corpusDir();

}  // namespace kelpra::test
