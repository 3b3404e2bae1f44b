#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

#include "base/result.h"

namespace wexen::update {

// Writes the installer into a new folder under `temp_root` that only the
// current user can enter, so no other account can swap the file between
// the signature check and the installer's start. Returns the file's path.
Result<std::filesystem::path> write_installer_file(const std::filesystem::path& temp_root,
                                                   std::string_view file_name,
                                                   std::span<const std::uint8_t> bytes);

}  // namespace wexen::update
