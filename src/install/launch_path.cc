#include "install/launch_path.h"

#include <vector>

#include "install/path_segments.h"

namespace wexen::install {

Result<std::string> normalize_launch_path(std::string_view text) {
  const auto invalid = [] { return fail("Invalid launch path"); };
  // Empty text, a backslash, a NUL and an absolute path are refused outright.
  if (text.empty() || text.find('\\') != std::string_view::npos ||
      text.find('\0') != std::string_view::npos || text.front() == '/') {
    return invalid();
  }
  // Keep plain names, drop ".", refuse every other kind of segment.
  std::string joined;
  // A drive prefix can only stand at the start of a path.
  if (has_drive_prefix(text)) return invalid();
  for (std::string_view segment : split_path(text, "/")) {
    if (segment == ".") continue;
    if (segment == "..") return invalid();
    if (!joined.empty()) joined += '/';
    joined += segment;
  }
  // Something must be left to start.
  if (joined.empty()) return invalid();
  return joined;
}

}  // namespace wexen::install
