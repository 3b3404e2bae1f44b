#include "install/job_registry.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "install/install_progress_json.h"

namespace wexen::install {

Result<CancelFlag> register_job(JobRegistry& registry, const InstallRequest& request) {
  std::lock_guard lock(registry.mutex);
  auto& jobs = registry.jobs;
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

void remove_install_entry(JobRegistry& registry, std::string_view game_id) {
  std::lock_guard lock(registry.mutex);
  registry.jobs.erase(std::string(game_id));
}

void update_job(JobRegistry& registry, EventSink* events, std::string_view game_id,
                const std::function<void(InstallProgress&)>& change) {
  InstallProgress copy;
  {
    std::lock_guard lock(registry.mutex);
    const auto it = registry.jobs.find(std::string(game_id));
    if (it == registry.jobs.end()) return;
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

}  // namespace wexen::install
