#pragma once

#include <string>

#include "base/settings.h"
#include "update/updater_settings.h"

namespace wexen::app {

// The fixed description of the application, read once at start-up and never
// changed. The grants live with the grant check (app/command_grants).
struct Manifest {
  std::string product_name;
  // Sent as the Content-Security-Policy header with every own page.
  std::string security_policy;
  std::string window_state_file;
  update::UpdaterSettings updater;  // the self-update settings
};

Manifest build_manifest(const Settings& settings);

}  // namespace wexen::app
