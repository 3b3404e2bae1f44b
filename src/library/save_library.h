#pragma once

#include <filesystem>

#include "base/result.h"
#include "library/library.h"

namespace wexen::library {

// Rewrites data_dir/library.json whole with the library: the bytes go to
// library.json.tmp first, which then replaces the file in one rename, so the
// file always holds either the old or the new library. On failure gives the
// OS error text; a temporary file left behind stays until the next save.
// Callers hold the library lock.
Status save_library(const std::filesystem::path& data_dir, const LibraryMap& games);

}  // namespace wexen::library
