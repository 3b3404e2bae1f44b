#pragma once

#include <filesystem>

namespace wexen::test {

// A fresh folder under the system's temporary folder, removed with
// everything inside it when the object goes away (also when a test fails).
class TempDir {
 public:
  TempDir();
  // Under `base` instead of the system's temporary folder.
  explicit TempDir(const std::filesystem::path& base);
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

// A folder kept in memory (/dev/shm) when the machine has one, else the
// system's temporary folder: for tests that make and remove thousands of
// folders, which some disks do slowly.
std::filesystem::path memory_backed_folder();

}  // namespace wexen::test
