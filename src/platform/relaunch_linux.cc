#include "platform/relaunch.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace wexen::platform {

void relaunch_program(const std::filesystem::path& program,
                      const std::vector<std::string>& command_line, InstanceGuard*) {
  std::vector<char*> argv;
  for (const std::string& arg : command_line) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  // After an update /proc/self/exe still names the replaced file, so the
  // program file read at start is preferred.
  const std::string file = program.empty() ? "/proc/self/exe" : program.string();
  std::fflush(nullptr);
  // A fresh image of the same process: the single-instance key is closed on
  // exec, so the new image takes it over without a gap another start could
  // use.
  execv(file.c_str(), argv.data());
  std::_Exit(0);
}

}  // namespace wexen::platform
