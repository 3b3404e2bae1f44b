#pragma once

#include <filesystem>
#include <string>

namespace wexen::test::e2e {

// A watchdog for one end-to-end world (tests/support/e2e/world_guard.sh): a
// detached process that, should this process end without removing the world
// (killed, crashed), kills the world's process groups and every process in
// its namespace, deletes the namespace and its /etc/netns entry, and removes
// its folder. Destroying the guard tells the watchdog that the world is gone
// already, and it ends without touching anything.
class WorldGuard {
 public:
  WorldGuard() = default;
  ~WorldGuard();
  WorldGuard(const WorldGuard&) = delete;
  WorldGuard& operator=(const WorldGuard&) = delete;

  // Starts the watchdog for the world in `folder` with the namespace `netns`
  // (which need not exist yet). Throws std::runtime_error when it cannot.
  void start(const std::filesystem::path& folder, const std::string& netns);

  // Names a process group of the world (a child started as a group leader),
  // for the watchdog to kill.
  void add_group(int pgid) const;

 private:
  std::filesystem::path folder_;
  int socket_ = -1;  // this side of the watchdog's socket pair
};

// Removes what worlds of processes that no longer exist left behind: their
// namespaces (with the processes still in them), /etc/netns entries and
// folders. Worlds are named with their owner's pid for this.
void remove_abandoned_worlds();

// The name prefixes that carry the owner's pid.
std::string world_name_prefix();  // "wexen-e2e-<this pid>-"

}  // namespace wexen::test::e2e
