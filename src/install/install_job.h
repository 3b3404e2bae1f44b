#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace wexen::install {

enum class InstallPhase { downloading, verifying, extracting, done, error, cancelled };

// Progress of one job: the payload of "install-progress" and an element of
// install_status results. Counters are bytes (see the phase for what they count).
struct InstallProgress {
  std::string game_id;
  InstallPhase phase = InstallPhase::downloading;
  std::uint64_t received = 0;  // work done in the current phase, bytes
  std::uint64_t total = 0;     // expected work in the current phase, bytes; 0 = unknown
  std::optional<std::string> error;

  bool operator==(const InstallProgress&) const = default;
};

using CancelFlag = std::shared_ptr<std::atomic<bool>>;

struct InstallJob {
  InstallProgress progress;
  CancelFlag cancel;
  std::uint64_t number = 0;  // the job's own, never given to another job
};

// One job as its task knows it. A job changes only the entry that carries
// its number: once its game's entry belongs to another job (or is gone), what
// it reports is dropped.
struct JobTicket {
  std::string game_id;
  std::uint64_t number = 0;
  CancelFlag cancel;
};

// Game id to job, behind the registry lock. Held only for in-memory work.
struct JobRegistry {
  std::mutex mutex;
  std::map<std::string, InstallJob> jobs;
  std::uint64_t last_number = 0;
  // Games whose uninstall is deleting their files: no job may start for them.
  std::set<std::string> uninstalling;
};

}  // namespace wexen::install
