#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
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
};

// Game id to job, behind the registry lock. Held only for in-memory work.
struct JobRegistry {
  std::mutex mutex;
  std::map<std::string, InstallJob> jobs;
};

}  // namespace wexen::install
