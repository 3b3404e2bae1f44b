#include <cerrno>
#include <cstring>

#include "platform/os_error.h"

namespace wexen::platform {

std::string os_error_message(int code) {
  char buffer[256];
  // GNU strerror_r may return a static string instead of filling the buffer.
  return strerror_r(code, buffer, sizeof buffer);
}

std::string os_error_text(int code) {
  return os_error_message(code) + " (os error " + std::to_string(code) + ")";
}

std::string os_error_text(const std::error_code& error) {
  if (error.category() == std::system_category() || error.category() == std::generic_category()) {
    return os_error_text(error.value());
  }
  return error.message();
}

std::string last_os_error_text() {
  return os_error_text(errno);
}

}  // namespace wexen::platform
