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
// total = the announced size or 0, no error) with a fresh cancellation flag
// and a number of its own, replacing a finished entry. Fails with "This game
// is already being installed" while the game's job is active, and with
// kStillUninstalling while the game's uninstall is deleting its files;
// neither touches the registry.
Result<JobTicket> register_job(JobRegistry& jobs, const InstallRequest& request);

inline constexpr char kStillUninstalling[] =
    "This game is still being uninstalled. Try again when that is done.";

// Sets the cancellation flag of the game's entry, whatever its phase; does
// nothing without an entry. The job reports the outcome itself.
void cancel_install(JobRegistry& jobs, std::string_view game_id);

// Copies of the progress of the game's entry (none or one), or of every
// entry without a game id, in no particular order.
std::vector<InstallProgress> install_status(JobRegistry& jobs,
                                            std::optional<std::string_view> game_id);

// Whether the game has an entry in an active phase.
bool has_active_install(JobRegistry& jobs, std::string_view game_id);

// What begin_uninstall found.
struct UninstallStart {
  // Another uninstall of the game is deleting its files: this one has
  // nothing to do (and must not call end_uninstall).
  bool already_going = false;
  // The game's finished job, if it has one: the only entry the uninstall
  // may remove.
  std::optional<std::uint64_t> finished_job = std::nullopt;

  bool operator==(const UninstallStart&) const = default;
};

// Marks the game as being uninstalled, so that no job starts for it until
// end_uninstall. Fails with "Cancel the install first" while its job is
// active. During another uninstall of the game it marks nothing and says so.
Result<UninstallStart> begin_uninstall(JobRegistry& jobs, std::string_view game_id);
void end_uninstall(JobRegistry& jobs, std::string_view game_id);

// Drops the game's entry if it is still the job `number` (after an uninstall).
void remove_install_entry(JobRegistry& jobs, std::string_view game_id, std::uint64_t number);

// Applies `change` to the job's entry and emits "install-progress" with a
// copy of the result. When the game's entry is gone (the game was
// uninstalled meanwhile) or belongs to another job, nothing happens. A
// failure to emit is ignored: the registry holds the change.
void update_job(JobRegistry& jobs, EventSink* events, const JobTicket& job,
                const std::function<void(InstallProgress&)>& change);

}  // namespace wexen::install
