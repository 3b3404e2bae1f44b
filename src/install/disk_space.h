#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "base/result.h"

namespace wexen::install {

// Fails, before anything is written, when `needed` bytes do not fit in the
// free space of the file system that holds `folder`, with a message that
// gives both sizes: "Not enough disk space to <action> this game (needs
// 2.1 MB, 1.0 MB free). Free up some space and try again."
// When the free space cannot be told, the writes themselves will report a
// full disk, so that is no failure here.
Status check_disk_space(const std::filesystem::path& folder, std::uint64_t needed,
                        std::string_view action);

}  // namespace wexen::install
