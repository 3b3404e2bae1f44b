#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/settings.h"

namespace wexen::shell::win32 {

// The options that answer without a window, before any folder is made
// (app/startup.h), written to the starting console: a GUI program has no
// standard output of its own. Returns the exit code when one was answered;
// nothing for every other command line, which starts the launcher.
std::optional<int> answer_console_option(int argc, char** argv, const Settings& settings);

// The process's command line split as Windows programs split it, in UTF-8,
// the program's own name first.
std::vector<std::string> command_line_arguments();

}  // namespace wexen::shell::win32
