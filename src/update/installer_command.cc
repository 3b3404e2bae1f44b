#include "update/installer_command.h"

namespace wexen::update {
namespace {

std::string msi_mode_switch(InstallMode mode) {
  switch (mode) {
    case InstallMode::passive:
      return "/passive";
    case InstallMode::basic_ui:
      return "/qb+";
    case InstallMode::quiet:
      return "/quiet";
  }
  return "/passive";
}

// EXE installers know a passive and a silent mode; the basic interface is
// their normal one, which needs no switch.
std::optional<std::string> exe_mode_switch(InstallMode mode) {
  switch (mode) {
    case InstallMode::passive:
      return "/P";
    case InstallMode::quiet:
      return "/S";
    case InstallMode::basic_ui:
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

InstallerCommand installer_command(InstallerKind kind, const std::string& file, InstallMode mode,
                                   const std::optional<std::string>& system_root) {
  switch (kind) {
    case InstallerKind::msi: {
      std::string msiexec =
          system_root ? *system_root + "\\System32\\msiexec.exe" : std::string("msiexec.exe");
      return {std::move(msiexec), {"/i", file, msi_mode_switch(mode), "/promptrestart"}};
    }
    case InstallerKind::exe: {
      InstallerCommand command{file, {}};
      if (auto mode_switch = exe_mode_switch(mode)) command.arguments.push_back(*mode_switch);
      command.arguments.push_back("/UPDATE");
      return command;
    }
    case InstallerKind::deb:
      return {"pkexec", {"dpkg", "-i", file}};
  }
  return {};
}

}  // namespace wexen::update
