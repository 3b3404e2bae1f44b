#include "update/installer_runner.h"

namespace wexen::update {
namespace {

// What the installer prints is not shown to the player; it is kept only
// until the end so that a full pipe never stops the installer.
constexpr std::size_t kOutputKeptBytes = 64 * 1024;

constexpr std::string_view kNotInstalled = "The update was not installed: ";

// The program whose status the player sees: the one behind pkexec.
std::string installing_program(const InstallerCommand& command) {
  if (command.program == "pkexec" && !command.arguments.empty()) return command.arguments[0];
  return command.program;
}

}  // namespace

Status InstallerRunner::start(const InstallerCommand& command, const HeldFile&) {
  return fail("An installer cannot be started on its own here: " + command.program);
}

Result<platform::ProgramEnd> ChildInstallerRunner::run(const InstallerCommand& command) {
  WEXEN_TRY(run, platform::run_program({command.program, command.arguments, search_path_},
                                       kOutputKeptBytes));
  return run->end;
}

std::string installer_failure_text(const InstallerCommand& command,
                                   const platform::ProgramEnd& end) {
  std::string text(kNotInstalled);
  if (end.signal != 0) {
    return text + command.program + " was ended by signal " + std::to_string(end.signal) + ".";
  }
  const std::string status = " exit status " + std::to_string(end.exit_code);
  if (command.program == "pkexec" && end.exit_code == 126) {
    return text + "the permission prompt was closed or permission was refused (pkexec" + status +
           "). Install the update again to retry.";
  }
  if (command.program == "pkexec" && end.exit_code == 127) {
    return text + "the permission to install could not be asked for or was not granted (pkexec" +
           status + ").";
  }
  return text + installing_program(command) + " ended with" + status + ".";
}

}  // namespace wexen::update
