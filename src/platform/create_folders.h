#pragma once

#include <filesystem>

#include "base/result.h"

namespace wexen::platform {

// Creates the folder and every missing parent (0777 under the umask); an
// existing folder is fine, also one that another thread or process makes at
// the same moment. A file standing in the way gives the error that creating
// the folder gave, as the system words it.
Status create_folders(const std::filesystem::path& folder);

}  // namespace wexen::platform
