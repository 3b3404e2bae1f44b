#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/settings.h"
#include "update/installer_command.h"

namespace wexen::update {

// The self-updater's settings: where the update manifest lives and which key
// signs the installers.
struct UpdaterSettings {
  std::vector<std::string> endpoints;               // tried in order; placeholders allowed
  std::string pubkey;                               // base64 of a minisign public-key file
  InstallMode install_mode = InstallMode::passive;  // for MSI and EXE installers
};

// The public key the build was configured with.
std::string_view builtin_updater_pubkey();

// One endpoint, "https://" + update_host + "/downloads/store/latest.json",
// the build's public key and the passive install mode.
UpdaterSettings builtin_updater_settings(const Settings& settings);

}  // namespace wexen::update
