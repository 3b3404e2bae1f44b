#pragma once

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "base/event_sink.h"
#include "base/result.h"
#include "install/install_job.h"
#include "install/install_request.h"

namespace wexen::install {

// The install jobs. Every operation holds the registry lock
// only for its in-memory work, never while emitting an event.

// Registers a new job for the request in phase downloading (received 0,
// total = the announced size or 0, no error) with a fresh cancellation flag,
// replacing a finished entry. Fails with "This game is already being
// installed" while the game's job is active, leaving that job untouched.
Result<CancelFlag> register_job(JobRegistry& registry, const InstallRequest& request);

// Sets the cancellation flag of the game's entry, whatever its phase; does
// nothing without an entry. The job reports the outcome itself.
void cancel_install(JobRegistry& registry, std::string_view game_id);

// Copies of the progress of the game's entry (none or one), or of every
// entry without a game id, in no particular order.
std::vector<InstallProgress> install_status(JobRegistry& registry,
                                            std::optional<std::string_view> game_id);

// Whether the game has an entry in an active phase.
bool has_active_install(JobRegistry& registry, std::string_view game_id);

// Drops the game's entry (after an uninstall).
void remove_install_entry(JobRegistry& registry, std::string_view game_id);

// Applies `change` to the game's entry and emits "install-progress" with a
// copy of the result. Without an entry (the game was uninstalled meanwhile)
// nothing happens. A failure to emit is ignored: the registry holds the change.
void update_job(JobRegistry& registry, EventSink* events, std::string_view game_id,
                const std::function<void(InstallProgress&)>& change);

}  // namespace wexen::install
