#pragma once

#include <string>

namespace wexen::platform {

// The process's working folder as text, or "" when it cannot be read (it
// was removed, or is out of reach).
std::string current_folder();

}  // namespace wexen::platform
