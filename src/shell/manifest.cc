#include "shell/manifest.h"

#include <algorithm>

#include "base/version.h"

namespace wexen::shell {
namespace {

// The commands that pages may be granted, in the catalogue's order.
constexpr const char* kCommands[] = {
    "cancel_install",  "check_app_update", "desktop_info", "install_app_update",
    "install_game",    "install_status",   "installed_games", "launch_game",
    "reveal_game",     "uninstall_game",
};

// The maker's update signing key (minisign, key id CFC52ECAFCC8CAD7): the
// base64 of the public-key file. The secret key never enters the repository.
constexpr const char* kUpdaterPubkey =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgQ0ZDNTJFQ0FGQ0M4Q0FENwpSV1RYeXNqOHlp"
    "N0Z6N0pOckVTek80ZnN6ME92azhGUUwvREpyNUh3VXdBSzJwWitucE5YYndZTwo=";

std::string hyphenated(std::string name) {
  std::replace(name.begin(), name.end(), '_', '-');
  return name;
}

}  // namespace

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
  for (const char* command : kCommands) {
    manifest.permissions.push_back("allow-" + hyphenated(command));
    manifest.permissions.push_back("deny-" + hyphenated(command));
  }
  manifest.window_state_file = ".window-state.json";
  manifest.updater.endpoints = {"https://" + settings.update_host +
                                "/downloads/store/latest.json"};
  manifest.updater.pubkey = kUpdaterPubkey;
  manifest.updater.windows_install_mode = "passive";
  return manifest;
}

}  // namespace wexen::shell
