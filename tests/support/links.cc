#include "support/links.h"

#include "support/temp_dir.h"

namespace wexen::test {

bool make_symlink(const std::filesystem::path& target, const std::filesystem::path& link,
                  bool folder) {
  std::error_code error;
  if (folder) {
    std::filesystem::create_directory_symlink(target, link, error);
  } else {
    std::filesystem::create_symlink(target, link, error);
  }
  return !error;
}

bool links_supported() {
  static const bool supported = [] {
    const TempDir dir;
    return make_symlink("target", dir / "link");
  }();
  return supported;
}

}  // namespace wexen::test
