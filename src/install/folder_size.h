#pragma once

#include <cstdint>
#include <filesystem>

namespace wexen::install {

// Bytes taken by the files under `path` (a link counts its own length and is
// never followed). Anything that cannot be read counts 0: the figure is shown
// to the player and must never fail an install.
std::uint64_t folder_size(const std::filesystem::path& path);

}  // namespace wexen::install
