#pragma once

#include <filesystem>

namespace wexen::test {

// A fresh folder under the system's temporary folder, removed with
// everything inside it when the object goes away (also when a test fails).
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& child) const {
    return path_ / child;
  }

 private:
  std::filesystem::path path_;
};

}  // namespace wexen::test
