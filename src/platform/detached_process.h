#pragma once

#include <filesystem>

#include "base/result.h"

namespace wexen::platform {

// Starts `program` with no arguments as a detached process: a new session and
// process group, standard input, output and error on the null device, the
// working folder `working_dir`, the launcher's environment. A background
// thread reaps it and discards its status.
//
// Every component of both paths must be free of symbolic links at the moment
// of the start: the paths come from a containment check made on resolved
// paths, and a link swapped in after that check must not redirect the start.
// Such a swap fails with the OS error of the refused link.
//
// Failure: the OS error text.
Status start_detached_resolved(const std::filesystem::path& program,
                               const std::filesystem::path& working_dir);

// Resolves a path to its final, absolute form with every link followed.
// Failure: the OS error text.
Result<std::filesystem::path> final_path(const std::filesystem::path& path);

}  // namespace wexen::platform
