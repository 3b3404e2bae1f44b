#include "support/e2e/e2e_skip.h"

#include <unistd.h>

#include <filesystem>

#include "support/e2e/e2e_world.h"

namespace wexen::test::e2e {

std::string e2e_unavailable_reason() {
  if (geteuid() != 0) return "needs root for network namespaces";
  for (const char* tool : {"/usr/sbin/ip", "/usr/bin/Xvfb", "/usr/bin/xdotool", "/usr/bin/xclip",
                           "/usr/bin/openssl", "/usr/bin/python3"}) {
    if (!std::filesystem::exists(tool)) return std::string("needs ") + tool + " (scripts/setup.sh)";
  }
  if (!std::filesystem::exists(launcher_binary())) return "the launcher is not built";
  return "";
}

}  // namespace wexen::test::e2e
