#pragma once

#include <cstdint>
#include <filesystem>

#include "base/result.h"

namespace wexen::platform {

// Bytes that this process may still write on the file system that holds
// `path` (an existing file or folder): what is free for ordinary users, not
// the reserve kept for the system. Fails with the system's error text.
Result<std::uint64_t> free_space(const std::filesystem::path& path);

}  // namespace wexen::platform
