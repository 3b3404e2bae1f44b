#pragma once

#include <span>
#include <string>

namespace wexen::platform {

// A Windows command line that a program's C runtime (CommandLineToArgvW's
// rules) splits back into exactly `args`: Windows passes one text, not a
// list, so every argument is quoted and its backslashes and quotes escaped
// as those rules require. Pure, so that it is checked on every platform.
std::string windows_command_line(std::span<const std::string> args);

}  // namespace wexen::platform
