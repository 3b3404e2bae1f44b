#pragma once

#include <string>
#include <system_error>

namespace wexen::platform {

// The system's message text for an OS error code, followed by
// " (os error " + code + ")", as the player sees OS failures.
std::string os_error_text(int code);
std::string os_error_text(const std::error_code& error);

// os_error_text(errno), read at the moment of the call.
std::string last_os_error_text();

}  // namespace wexen::platform
