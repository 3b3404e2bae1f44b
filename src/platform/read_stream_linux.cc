/*
 * Opens a file as a binary C stream closed on exec; failure yields the OS error text.
 */
#include "platform/read_stream.h"

#include "platform/os_error.h"

namespace wexen::platform {

Result<std::FILE*> open_read_stream(const std::filesystem::path& path) {
  // "e": close-on-exec.
  std::FILE* file = std::fopen(path.c_str(), "rbe");
  if (file == nullptr) return fail(last_os_error_text());
  return file;
}

}  // namespace wexen::platform
