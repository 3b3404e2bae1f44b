#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace wexen::platform {

// The launcher's text is UTF-8 everywhere; the system's own form of a path
// is bytes on Linux and UTF-16 on Windows. These convert at that boundary.

// The path that names `text`, a UTF-8 path or file name.
std::filesystem::path path_from_utf8(std::string_view text);

// The path as UTF-8 text. On Linux the name's own bytes (which need not be
// UTF-8); on Windows UTF-8, with U+FFFD for unpaired UTF-16 halves.
std::string utf8_from_path(const std::filesystem::path& path);

}  // namespace wexen::platform
