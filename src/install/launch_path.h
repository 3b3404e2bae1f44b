#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace wexen::install {

// Brings a launch path (relative to an install folder) to its one form: plain
// names joined by "/". Anything that could point outside the install folder,
// or name nothing, fails with "Invalid launch path".
Result<std::string> normalize_launch_path(std::string_view text);

}  // namespace wexen::install
