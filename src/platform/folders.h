#pragma once

#include <filesystem>
#include <string_view>

#include "base/result.h"

namespace wexen::platform {

// The per-user application data folder (games, library file, downloads):
// the roaming data folder joined with the application identifier.
Result<std::filesystem::path> app_data_dir(std::string_view app_id);

// The per-user folder for small settings such as the window state.
Result<std::filesystem::path> app_config_dir(std::string_view app_id);

// The system's temporary folder.
std::filesystem::path temp_dir();

}  // namespace wexen::platform
