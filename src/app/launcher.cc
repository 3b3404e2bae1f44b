#include "app/launcher.h"

#include <cstdio>
#include <cstdlib>

#include "app/updated_launcher.h"
#include "platform/relaunch.h"

namespace wexen::app {

AppServices Launcher::services() const {
  AppServices services;
  services.shared = shared;
  services.events = events;
  services.opener = opener;
  services.settings = settings;
  services.updater = updater;
  // The updated launcher gets this one's arguments.
  services.start_updated = [this]() -> Status {
    std::vector<std::string> arguments;
    if (!command_line.empty()) arguments.assign(command_line.begin() + 1, command_line.end());
    return start_updated_launcher(instance_guard.get(), program_path, arguments);
  };
  // Ends the process at once, from any thread: running installs and checks
  // are not waited for, as when the window closes.
  services.exit_for_update = [] {
    std::fflush(nullptr);
    std::_Exit(0);
  };
  services.restart = [this] {
    platform::relaunch_program(program_path, command_line, instance_guard.get());
  };
  return services;
}

}  // namespace wexen::app
