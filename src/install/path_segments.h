#pragma once

#include <string_view>
#include <vector>

namespace wexen::install {

// The non-empty segments of `path`, cut at any of the `separators`.
std::vector<std::string_view> split_path(std::string_view path, std::string_view separators);

// Whether a path begins with a Windows drive prefix such as "C:". Archives and
// hints come from players on every system, so such names are refused here too.
bool has_drive_prefix(std::string_view path);

}  // namespace wexen::install
