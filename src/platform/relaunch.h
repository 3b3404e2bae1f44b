#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/single_instance.h"

namespace wexen::platform {

// Replaces the running launcher with a fresh start of `program` given
// `command_line` (its first element is the program's own name, as the
// launcher received it). Never returns: when the new start fails, the process
// ends with exit code 0 all the same, as it would after a successful one.
// `guard` (may be null) is this instance's key; the new start must be able
// to take it over.
[[noreturn]] void relaunch_program(const std::filesystem::path& program,
                                   const std::vector<std::string>& command_line,
                                   InstanceGuard* guard);

}  // namespace wexen::platform
