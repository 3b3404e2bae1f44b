#include "platform/current_folder.h"

#include <unistd.h>

#include <cerrno>
#include <vector>

namespace wexen::platform {

std::string current_folder() {
  std::vector<char> buffer(4096);
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return {};
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

}  // namespace wexen::platform
