#include "app/manifest.h"

namespace wexen::app {

Manifest build_manifest(const Settings& settings) {
  Manifest manifest;
  manifest.product_name = settings.product_name;
  manifest.security_policy =
      "default-src 'self'; img-src 'self' data: https:; style-src 'self' 'unsafe-inline'; "
      "connect-src 'self' ipc: http://ipc.localhost https:";
  manifest.window_state_file = ".window-state.json";
  manifest.updater = update::builtin_updater_settings(settings);
  return manifest;
}

}  // namespace wexen::app
