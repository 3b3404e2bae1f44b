#include "update/updater_settings.h"

namespace wexen::update {

std::string_view builtin_updater_pubkey() {
  return WEXEN_UPDATER_PUBKEY;
}

UpdaterSettings builtin_updater_settings(const Settings& settings) {
  return UpdaterSettings{
      .endpoints = {"https://" + settings.update_host + "/downloads/store/latest.json"},
      .pubkey = std::string(builtin_updater_pubkey()),
      .install_mode = InstallMode::passive,
  };
}

}  // namespace wexen::update
