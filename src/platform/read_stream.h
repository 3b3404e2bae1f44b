#pragma once

#include <cstdio>
#include <filesystem>

#include "base/result.h"

namespace wexen::platform {

// Opens a file for reading as a C stream (for libraries that take a FILE*),
// binary, never inherited by programs the launcher starts. The caller closes
// it with fclose. Failure: the OS error text.
Result<std::FILE*> open_read_stream(const std::filesystem::path& path);

}  // namespace wexen::platform
