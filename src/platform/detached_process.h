#pragma once

#include <filesystem>

#include "base/result.h"

namespace wexen::platform {

// Starts `program` (an absolute path) with no arguments as a detached
// process: a new session and process group, standard input, output and error
// on the null device, the folder that holds the program as working folder,
// the launcher's environment. No other descriptor of the launcher is passed
// on, and the signal mask and ignored signals are reset to the defaults. A
// background thread reaps the process and discards its status.
//
// The path must be free of symbolic links at the moment of the start: it
// comes from a containment check made on resolved paths, and a link swapped
// in after that check must not redirect the start. Such a swap fails with the
// OS error of the refused link (ELOOP).
//
// Failure: the OS error text.
Status start_detached_resolved(const std::filesystem::path& program);

// Resolves a path to its final, absolute form with every link followed.
// Failure: the OS error text.
Result<std::filesystem::path> final_path(const std::filesystem::path& path);

}  // namespace wexen::platform
