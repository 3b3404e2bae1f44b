#include "platform/make_executable.h"

namespace wexen::platform {

// Windows runs a file by its name (.exe), not by a permission: every file
// the launcher writes may already be started.
Status make_executable(const std::filesystem::path&) {
  return {};
}

}  // namespace wexen::platform
