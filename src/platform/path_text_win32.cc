#include "platform/path_text.h"

#include "platform/wide_text_win32.h"

namespace wexen::platform {

std::filesystem::path path_from_utf8(std::string_view text) {
  return std::filesystem::path(wide_from_utf8(text));
}

std::string utf8_from_path(const std::filesystem::path& path) {
  return utf8_from_wide(path.native());
}

}  // namespace wexen::platform
