#pragma once

#include <string>
#include <vector>

#include "base/settings.h"
#include "update/updater_settings.h"

namespace wexen::shell {

// The fixed description of the application, read once at start-up and never
// changed. The grants themselves live with the grant check (app/command_grants).
struct Manifest {
  std::string product_name;
  std::string version;
  std::string identifier;  // keys the data folder, the single instance, the web view's data
  std::string package_name;
  std::string package_description;
  // Sent as the Content-Security-Policy header with every own page.
  std::string security_policy;
  // The application's permission catalogue: "allow-"/"deny-" + command.
  std::vector<std::string> permissions;
  std::string window_state_file;
  update::UpdaterSettings updater;  // the self-updater plug-in's settings
};

Manifest build_manifest(const Settings& settings);

}  // namespace wexen::shell
