/*
 * Keeps the game-id-to-job map and the set of games being uninstalled, each function holding the
 * registry mutex only for its in-memory step. update_job and remove_install_entry act only while
 * the entry still carries the given number, so a stale job or uninstall cannot touch a newer
 * entry; begin_uninstall and end_uninstall bracket the deletion of a game's files.
 */
#include "install/job_registry.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "install/install_progress_json.h"

namespace wexen::install {

Result<JobTicket> register_job(JobRegistry& jobs, const InstallRequest& request) {
  std::lock_guard lock(jobs.mutex);
  // An entry in a final phase (done, error, cancelled) is no conflict: it is overwritten below.
  if (const auto it = jobs.jobs.find(request.game_id);
      it != jobs.jobs.end() && is_active(it->second.progress.phase)) {
    return fail("This game is already being installed");
  }
  if (jobs.uninstalling.contains(request.game_id)) return fail(kStillUninstalling);
  // The counter only grows under the lock, so the first job gets 1 and each later job a larger
  // number.
  JobTicket ticket{.game_id = request.game_id,
                   .number = ++jobs.last_number,
                   .cancel = std::make_shared<std::atomic<bool>>(false)};
  // Replacing a finished entry gives the game a new number, so updates still sent under the old
  // one are dropped.
  jobs.jobs.insert_or_assign(request.game_id,
                             InstallJob{.progress = {.game_id = request.game_id,
                                                     .phase = InstallPhase::downloading,
                                                     .received = 0,
                                                     .total = request.size.value_or(0),
                                                     .error = std::nullopt},
                                        .cancel = ticket.cancel,
                                        .number = ticket.number});
  return ticket;
}

void cancel_install(JobRegistry& registry, std::string_view game_id) {
  std::lock_guard lock(registry.mutex);
  if (const auto it = registry.jobs.find(std::string(game_id)); it != registry.jobs.end()) {
    it->second.cancel->store(true);
  }
}

std::vector<InstallProgress> install_status(JobRegistry& registry,
                                            std::optional<std::string_view> game_id) {
  std::lock_guard lock(registry.mutex);
  std::vector<InstallProgress> list;
  if (game_id) {
    if (const auto it = registry.jobs.find(std::string(*game_id)); it != registry.jobs.end()) {
      list.push_back(it->second.progress);
    }
    return list;
  }
  for (const auto& [id, job] : registry.jobs) list.push_back(job.progress);
  return list;
}

bool has_active_install(JobRegistry& registry, std::string_view game_id) {
  std::lock_guard lock(registry.mutex);
  const auto it = registry.jobs.find(std::string(game_id));
  return it != registry.jobs.end() && is_active(it->second.progress.phase);
}

Result<UninstallStart> begin_uninstall(JobRegistry& jobs, std::string_view game_id) {
  std::lock_guard lock(jobs.mutex);
  const std::string id(game_id);
  UninstallStart start;
  if (const auto it = jobs.jobs.find(id); it != jobs.jobs.end()) {
    if (is_active(it->second.progress.phase)) return fail("Cancel the install first");
    // Recording the number lets remove_install_entry later drop that entry only while it is still
    // this job's.
    start.finished_job = it->second.number;
  }
  // A double click on Uninstall: the game is going already, which is what
  // was asked for.
  if (!jobs.uninstalling.insert(id).second) return UninstallStart{.already_going = true};
  return start;
}

void end_uninstall(JobRegistry& jobs, std::string_view game_id) {
  std::lock_guard lock(jobs.mutex);
  jobs.uninstalling.erase(std::string(game_id));
}

void remove_install_entry(JobRegistry& jobs, std::string_view game_id, std::uint64_t number) {
  std::lock_guard lock(jobs.mutex);
  // Matching the number keeps an uninstall from erasing the entry of a job registered after it
  // ended.
  if (const auto it = jobs.jobs.find(std::string(game_id));
      it != jobs.jobs.end() && it->second.number == number) {
    jobs.jobs.erase(it);
  }
}

void update_job(JobRegistry& jobs, EventSink* events, const JobTicket& job,
                const std::function<void(InstallProgress&)>& change) {
  InstallProgress copy;
  {
    std::lock_guard lock(jobs.mutex);
    const auto it = jobs.jobs.find(job.game_id);
    if (it == jobs.jobs.end() || it->second.number != job.number) return;
    change(it->second.progress);
    // The copy is taken under the lock and emitted after its release, so a slow or throwing sink
    // never holds up other registry calls.
    copy = it->second.progress;
  }
  if (events == nullptr) return;
  try {
    events->emit("install-progress", install_progress_json(copy));
  } catch (...) {
    // Nobody may have been listening; install_status still shows the change.
  }
}

}  // namespace wexen::install
