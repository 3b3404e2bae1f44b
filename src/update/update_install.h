#pragma once

#include <functional>

#include "base/result.h"
#include "update/installer_runner.h"
#include "update/pending_update.h"
#include "update/update_http.h"
#include "update/updater_settings.h"

namespace wexen::update {

// How the launcher gets out of the installer's way.
struct UpdateExitHooks {
  // Starts the newly installed launcher once the installer has ended well;
  // left empty where the installer itself starts it again.
  std::function<Status()> start_updated;
  std::function<void()> exit_for_update;  // ends the process with exit code 0
  std::function<void()> restart;          // starts the launcher anew
};

// The command: takes the update found by the last check (or checks now),
// downloads its installer into a new private folder under the temporary
// folder, holds the bytes unchangeable (HeldFile), verifies their signature,
// checks that the installer carries the announced version, and hands the
// held bytes to the installer:
//  - a Windows installer (MSI, EXE) is started on its own and this launcher
//    ends at once;
//  - a Debian package is run as a child, waited for; when it installed, the
//    updated launcher is started and this one ends.
// Returns only on failure (the launcher keeps running; an update whose
// installer failed or was refused at the privilege prompt stays pending for
// the next try, unless a check finished meanwhile), or if ending the process
// returned, in which case the launcher is restarted. One install at a time:
// a call while another runs fails at once with a message.
Status install_app_update(PendingUpdateSlot& pending, const UpdaterSettings& settings,
                          const UpdateHttpOptions& http, InstallerRunner& runner,
                          const UpdateExitHooks& hooks);

}  // namespace wexen::update
