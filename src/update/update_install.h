#pragma once

#include <functional>

#include "base/result.h"
#include "update/installer_starter.h"
#include "update/pending_update.h"
#include "update/update_http.h"
#include "update/updater_settings.h"

namespace wexen::update {

// How the launcher gets out of the installer's way.
struct UpdateExitHooks {
  std::function<void()> exit_for_update;  // ends the process with exit code 0
  std::function<void()> restart;          // starts the launcher anew
};

// The command: takes the update found by the last check (or checks now),
// downloads its installer, verifies the signature, writes it into a new
// private folder under the temporary folder and starts it, then ends the
// launcher. Returns only on failure, or if ending the process returned,
// in which case the launcher is restarted instead.
Status install_app_update(PendingUpdateSlot& pending, const UpdaterSettings& settings,
                          const UpdateHttpOptions& http, InstallerStarter& starter,
                          const UpdateExitHooks& hooks);

}  // namespace wexen::update
