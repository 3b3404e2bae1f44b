#pragma once

#include <filesystem>

#include "base/result.h"

namespace wexen::platform {

// Lets the file be started as a program: it gets the permissions a program
// file unpacked from an archive gets, read and write for the owner, read and
// run for everyone, less what the process's file-creation mask takes away.
// A symbolic link is never followed. Failures carry the system's error text.
Status make_executable(const std::filesystem::path& file);

}  // namespace wexen::platform
