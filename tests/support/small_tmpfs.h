#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "support/temp_dir.h"

namespace wexen::test {

// A tmpfs of `bytes` mounted on a fresh folder, for tests of a full disk.
// The mount is made in a mount namespace of this process's own (entered on
// first use), so the rest of the machine never sees it and it goes away with
// the process even when a test dies; the destructor unmounts it as well.
// Needs root; `error()` says why when it could not be made.
//
// `file_system` "ramfs" mounts a ramfs instead: it has no size limit, and it
// writes only through the page cache (it refuses O_DIRECT).
class SmallTmpfs {
 public:
  explicit SmallTmpfs(std::uint64_t bytes, const char* file_system = "tmpfs");
  ~SmallTmpfs();
  SmallTmpfs(const SmallTmpfs&) = delete;
  SmallTmpfs& operator=(const SmallTmpfs&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& error() const { return error_; }
  const std::filesystem::path& path() const { return folder_.path(); }
  std::filesystem::path operator/(const std::filesystem::path& child) const {
    return folder_ / child;
  }

 private:
  TempDir folder_;
  bool mounted_ = false;
  std::string error_;
};

}  // namespace wexen::test
