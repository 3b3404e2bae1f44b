/*
 * Sums sizes depth first: each path is examined without following links, a plain file or link adds
 * its own length, a folder adds the sum of its entries, and any error adds 0.
 */
#include "install/folder_size.h"

namespace wexen::install {

std::uint64_t folder_size(const std::filesystem::path& path) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::file_status status = fs::symlink_status(path, error);
  if (error) return 0;
  if (fs::is_symlink(status)) {
    // The length of a link is the length of its target text.
    const fs::path target = fs::read_symlink(path, error);
    return error ? 0 : target.native().size();
  }
  if (!fs::is_directory(status)) {
    const std::uintmax_t size = fs::file_size(path, error);
    return error ? 0 : size;
  }
  std::uint64_t total = 0;
  fs::directory_iterator it(path, error);
  if (error) return 0;
  // An error while advancing ends the walk with the entries summed so far, not with 0.
  for (; it != fs::directory_iterator(); it.increment(error)) {
    if (error) break;
    total += folder_size(it->path());
  }
  return total;
}

}  // namespace wexen::install
