#include "support/e2e/world_guard.h"

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

#include "support/e2e/child_process.h"
#include "support/process.h"

namespace wexen::test::e2e {
namespace {

namespace fs = std::filesystem;

constexpr const char* kWorldPrefix = "wexen-e2e-";

// The pid a world's name starts with, when it is one of ours.
pid_t owner_of(const std::string& name) {
  if (!name.starts_with(kWorldPrefix)) return 0;
  return static_cast<pid_t>(std::atol(name.c_str() + std::string(kWorldPrefix).size()));
}

bool gone(pid_t pid) {
  return pid > 0 && kill(pid, 0) != 0 && errno == ESRCH;
}

std::vector<std::string> namespace_pids(const std::string& netns) {
  std::vector<std::string> pids;
  std::istringstream lines(run_program({"ip", "netns", "pids", netns}).output);
  for (std::string pid; lines >> pid;) pids.push_back(pid);
  return pids;
}

void remove_namespace_and_processes(const std::string& netns) {
  for (int round = 0; round < 100; ++round) {
    const auto pids = namespace_pids(netns);
    if (pids.empty()) break;
    for (const std::string& pid : pids) kill(static_cast<pid_t>(std::atol(pid.c_str())), SIGKILL);
  }
  run_program({"ip", "netns", "delete", netns});
  std::error_code ignored;
  fs::remove_all(fs::path("/etc/netns") / netns, ignored);
}

}  // namespace

std::string world_name_prefix() {
  return kWorldPrefix + std::to_string(getpid()) + "-";
}

void WorldGuard::start(const fs::path& folder, const std::string& netns) {
  folder_ = folder;
  int sockets[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) {
    throw std::runtime_error("socketpair failed");
  }
  ProcessRequest request;
  request.argv = {"/bin/bash",
                  (fs::path(WEXEN_SOURCE_DIR) / "tests/support/e2e/world_guard.sh").string(),
                  std::to_string(sockets[1]), folder.string(), netns};
  request.pass_fd = sockets[1];
  // The script starts itself again detached and this first process ends.
  const int code = run_process(request);
  close(sockets[1]);
  if (code != 0) {
    close(sockets[0]);
    throw std::runtime_error("could not start the world's watchdog");
  }
  socket_ = sockets[0];
}

void WorldGuard::add_group(int pgid) const {
  if (folder_.empty()) return;
  std::ofstream(folder_ / "groups", std::ios::app) << pgid << "\n";
}

WorldGuard::~WorldGuard() {
  if (socket_ < 0) return;
  static constexpr char kDone[] = "done\n";
  // MSG_NOSIGNAL: a watchdog that is gone already must not end this process.
  (void)send(socket_, kDone, sizeof kDone - 1, MSG_NOSIGNAL);
  close(socket_);
}

void remove_abandoned_worlds() {
  std::error_code error;
  std::set<std::string> namespaces;
  for (const char* folder : {"/etc/netns", "/run/netns"}) {
    for (const auto& entry : fs::directory_iterator(folder, error)) {
      const std::string name = entry.path().filename().string();
      if (gone(owner_of(name))) namespaces.insert(name);
    }
  }
  for (const std::string& name : namespaces) remove_namespace_and_processes(name);
  for (const auto& entry : fs::directory_iterator(fs::temp_directory_path(), error)) {
    if (gone(owner_of(entry.path().filename().string()))) fs::remove_all(entry.path(), error);
  }
}

}  // namespace wexen::test::e2e
