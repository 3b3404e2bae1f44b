#pragma once

#include <filesystem>
#include <string>

namespace wexen::test {

// A fresh folder under the system's temporary folder, removed with
// everything inside it when the object goes away (also when a test fails).
class TempDir {
 public:
  TempDir();
  // Under `base` instead of the system's temporary folder, its name
  // starting with `prefix` (which a later sweep may look for).
  explicit TempDir(const std::filesystem::path& base, const std::string& prefix = "wexen-test-");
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
