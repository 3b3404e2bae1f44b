#include "shell/manifest.h"

#include "app/command_grants.h"
#include "base/version.h"

namespace wexen::shell {

Manifest build_manifest(const Settings& settings) {
  Manifest manifest;
  manifest.product_name = settings.product_name;
  manifest.version = std::string(kAppVersion);
  manifest.identifier = settings.app_id;
  manifest.package_name = "wexen-store";
  manifest.package_description = "Wexen Store: desktop launcher for the Wexen game store";
  manifest.security_policy =
      "default-src 'self'; img-src 'self' data: https:; style-src 'self' 'unsafe-inline'; "
      "connect-src 'self' ipc: http://ipc.localhost https:";
  for (const auto& permission : app::kCommandPermissions) {
    manifest.permissions.emplace_back(permission.allow);
    manifest.permissions.emplace_back(permission.deny);
  }
  manifest.window_state_file = ".window-state.json";
  manifest.updater = update::builtin_updater_settings(settings);
  return manifest;
}

}  // namespace wexen::shell
