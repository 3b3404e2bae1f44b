#include "shell/app.h"

#include <unistd.h>

#include <cstdio>
#include <vector>

#include "app/updated_launcher.h"
#include "shell/window_events.h"

namespace wexen::shell {
namespace {

// Ends the process at once with the given code, from any thread: running
// installs and checks are not waited for, as when the window closes.
[[noreturn]] void end_process(int code) {
  std::fflush(nullptr);
  _exit(code);
}

}  // namespace

wexen::app::AppServices App::services() const {
  wexen::app::AppServices services;
  services.shared = shared;
  services.events = events;
  services.opener = opener;
  services.settings = settings;
  services.updater = updater;
  // The updated launcher gets this one's arguments.
  services.start_updated = [this]() -> Status {
    std::vector<std::string> arguments;
    if (!command_line.empty()) arguments.assign(command_line.begin() + 1, command_line.end());
    return wexen::app::start_updated_launcher(instance_guard.get(), program_path, arguments);
  };
  services.exit_for_update = [] { end_process(0); };
  std::vector<std::string> line = command_line;
  // After an update /proc/self/exe still names the replaced file.
  const std::string program = program_path.empty() ? "/proc/self/exe" : program_path.string();
  services.restart = [line, program] {
    std::vector<char*> argv;
    for (const std::string& arg : line) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    std::fflush(nullptr);
    // A fresh image of the same program; the single-instance key closes with
    // the old one, so the new one takes it over.
    execv(program.c_str(), argv.data());
    end_process(0);
  };
  return services;
}

}  // namespace wexen::shell
