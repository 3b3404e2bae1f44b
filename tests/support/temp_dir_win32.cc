#include <windows.h>

#include <random>
#include <stdexcept>
#include <string>

#include "support/temp_dir.h"

namespace wexen::test {

TempDir::TempDir() : TempDir(std::filesystem::temp_directory_path()) {}

TempDir::TempDir(const std::filesystem::path& base, const std::string& prefix) {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path candidate = base / (prefix + std::to_string(random()));
    // CreateDirectoryW fails when the name exists: the folder is ours alone.
    if (CreateDirectoryW(candidate.c_str(), nullptr)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("no fresh temporary folder");
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Tests may leave read-only files behind; Windows refuses to delete those.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    SetFileAttributesW(it->path().c_str(), FILE_ATTRIBUTE_NORMAL);
  }
  std::filesystem::remove_all(path_, ignored);
}

// Windows has no memory-backed folder: the temporary folder serves.
std::filesystem::path memory_backed_folder() {
  return std::filesystem::temp_directory_path();
}

}  // namespace wexen::test
