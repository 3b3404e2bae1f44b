#pragma once

#include <string>
#include <system_error>

namespace wexen::platform {

// OS error codes are the system's own: errno values on Linux, Win32 error
// codes (GetLastError, WSAGetLastError) on Windows.

// The system's message text for an OS error code, alone.
std::string os_error_message(int code);

// The system's message text for an OS error code, followed by
// " (os error " + code + ")", as the player sees OS failures.
std::string os_error_text(int code);
std::string os_error_text(const std::error_code& error);

// os_error_text of the last OS error (errno on Linux, GetLastError() on
// Windows), read at the moment of the call.
std::string last_os_error_text();

}  // namespace wexen::platform
