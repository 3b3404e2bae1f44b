#include "platform/relaunch.h"

#include <cstdio>
#include <cstdlib>

#include "platform/process.h"

namespace wexen::platform {

void relaunch_program(const std::filesystem::path& program,
                      const std::vector<std::string>& command_line, InstanceGuard* guard) {
  // Windows has no exec: the new launcher is a new process, which would hand
  // over to this one and end while this one still held the key.
  if (guard != nullptr) guard->release();
  std::string file = program.string();
  if (file.empty()) {
    if (auto own = own_program_path()) file = own->string();
  }
  std::vector<std::string> arguments;
  if (!command_line.empty()) arguments.assign(command_line.begin() + 1, command_line.end());
  if (!file.empty()) (void)start_program_detached({file, arguments, std::nullopt});
  std::fflush(nullptr);
  std::_Exit(0);
}

}  // namespace wexen::platform
