#pragma once

#include "base/result.h"
#include "install/install_context.h"
#include "install/install_job.h"
#include "install/install_request.h"

namespace wexen::install {

// Registers a job for the request and starts it on its own detached thread;
// answers at once and emits nothing. Fails only with "This game is already
// being installed" while the game's job is active.
Status start_install(const InstallContext& context, InstallRequest request);

// One job from download to its final phase: download, verification and
// extraction on a worker thread, the library record, pruning of older
// versions, deletion of the temporary file, then done, error or cancelled.
// Reports only through the registry and "install-progress" events.
void run_install(const InstallContext& context, const InstallRequest& request,
                 const JobTicket& job);

}  // namespace wexen::install
