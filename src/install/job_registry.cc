#include "install/job_registry.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "install/install_progress_json.h"

namespace wexen {

Result<CancelFlag> register_job(Shared& shared, const InstallRequest& request) {
  std::lock_guard lock(shared.jobs.mutex);
  auto& jobs = shared.jobs.jobs;
  if (const auto it = jobs.find(request.game_id);
      it != jobs.end() && is_active(it->second.progress.phase)) {
    return fail("This game is already being installed");
  }
  CancelFlag cancel = std::make_shared<std::atomic<bool>>(false);
  jobs.insert_or_assign(request.game_id, InstallJob{.progress = {.game_id = request.game_id,
                                                                 .phase = InstallPhase::downloading,
                                                                 .received = 0,
                                                                 .total = request.size.value_or(0),
                                                                 .error = std::nullopt},
                                                    .cancel = cancel});
  return cancel;
}

void cancel_install(Shared& shared, std::string_view game_id) {
  std::lock_guard lock(shared.jobs.mutex);
  if (const auto it = shared.jobs.jobs.find(std::string(game_id)); it != shared.jobs.jobs.end()) {
    it->second.cancel->store(true);
  }
}

std::vector<InstallProgress> install_status(Shared& shared,
                                            std::optional<std::string_view> game_id) {
  std::lock_guard lock(shared.jobs.mutex);
  std::vector<InstallProgress> list;
  if (game_id) {
    if (const auto it = shared.jobs.jobs.find(std::string(*game_id));
        it != shared.jobs.jobs.end()) {
      list.push_back(it->second.progress);
    }
    return list;
  }
  for (const auto& [id, job] : shared.jobs.jobs) list.push_back(job.progress);
  return list;
}

bool has_active_install(Shared& shared, std::string_view game_id) {
  std::lock_guard lock(shared.jobs.mutex);
  const auto it = shared.jobs.jobs.find(std::string(game_id));
  return it != shared.jobs.jobs.end() && is_active(it->second.progress.phase);
}

void remove_install_entry(Shared& shared, std::string_view game_id) {
  std::lock_guard lock(shared.jobs.mutex);
  shared.jobs.jobs.erase(std::string(game_id));
}

void update_job(Shared& shared, EventSink* events, std::string_view game_id,
                const std::function<void(InstallProgress&)>& change) {
  InstallProgress copy;
  {
    std::lock_guard lock(shared.jobs.mutex);
    const auto it = shared.jobs.jobs.find(std::string(game_id));
    if (it == shared.jobs.jobs.end()) return;
    change(it->second.progress);
    copy = it->second.progress;
  }
  if (events == nullptr) return;
  try {
    events->emit("install-progress", install_progress_json(copy));
  } catch (...) {
    // Nobody may have been listening; install_status still shows the change.
  }
}

}  // namespace wexen
