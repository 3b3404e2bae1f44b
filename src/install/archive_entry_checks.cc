#include "install/archive_entry_checks.h"

#include "install/path_segments.h"

namespace wexen::install {
namespace {

constexpr std::string_view kSeparators = "/\\";

bool begins_with_separator(std::string_view path) {
  return !path.empty() && kSeparators.find(path.front()) != std::string_view::npos;
}

// Walks `segments` from `depth`; false as soon as a ".." would go below 0.
bool stays_inside(const std::vector<std::string_view>& segments, int depth) {
  for (std::string_view segment : segments) {
    if (segment == ".") continue;
    if (segment == "..") {
      if (--depth < 0) return false;
    } else {
      ++depth;
    }
  }
  return true;
}

}  // namespace

bool is_unsafe_entry_name(std::string_view name) {
  if (name.find('\0') != std::string_view::npos) return true;
  if (begins_with_separator(name) || has_drive_prefix(name)) return true;
  return !stays_inside(split_path(name, kSeparators), 0);
}

bool is_unsafe_link_target(std::string_view entry_name, std::string_view target) {
  if (target.empty() || target.find('\0') != std::string_view::npos) return true;
  if (begins_with_separator(target) || has_drive_prefix(target)) return true;
  // The depth of the folder that holds the link, its "." and ".." resolved.
  std::vector<std::string_view> folders = split_path(entry_name, kSeparators);
  if (!folders.empty()) folders.pop_back();
  int depth = 0;
  for (std::string_view folder : folders) {
    if (folder == ".") continue;
    depth += folder == ".." ? -1 : 1;
  }
  if (depth < 0) return true;
  return !stays_inside(split_path(target, kSeparators), depth);
}

}  // namespace wexen::install
