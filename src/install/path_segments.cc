#include "install/path_segments.h"

namespace wexen::install {

std::vector<std::string_view> split_path(std::string_view path, std::string_view separators) {
  std::vector<std::string_view> segments;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t end = path.find_first_of(separators, start);
    const std::size_t stop = end == std::string_view::npos ? path.size() : end;
    if (stop > start) segments.push_back(path.substr(start, stop - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return segments;
}

bool has_drive_prefix(std::string_view path) {
  if (path.size() < 2 || path[1] != ':') return false;
  const char letter = path[0];
  return (letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z');
}

}  // namespace wexen::install
