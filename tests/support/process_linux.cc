#include "support/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace wexen::test {
namespace {

std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> result;
  for (std::string& s : strings) result.push_back(s.data());
  result.push_back(nullptr);
  return result;
}

// The posix_spawn settings of a request, released with the object.
class SpawnSettings {
 public:
  SpawnSettings() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
  }
  ~SpawnSettings() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  SpawnSettings(const SpawnSettings&) = delete;
  SpawnSettings& operator=(const SpawnSettings&) = delete;

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
};

}  // namespace

Spawned spawn_process(const ProcessRequest& request) {
  if (request.argv.empty()) return {};
  int pipe_fds[2] = {-1, -1};
  if (request.stdout_to_pipe && pipe2(pipe_fds, O_CLOEXEC) != 0) return {};
  SpawnSettings settings;
  posix_spawn_file_actions_t* actions = &settings.actions;
  if (!request.folder.empty())
    posix_spawn_file_actions_addchdir_np(actions, request.folder.c_str());
  posix_spawn_file_actions_addopen(actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (request.stdout_to_pipe) {
    posix_spawn_file_actions_adddup2(actions, pipe_fds[1], STDOUT_FILENO);
    if (request.stderr_to_pipe)
      posix_spawn_file_actions_adddup2(actions, pipe_fds[1], STDERR_FILENO);
  } else {
    const std::string output = request.output.empty() ? "/dev/null" : request.output.string();
    posix_spawn_file_actions_addopen(actions, STDOUT_FILENO, output.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(actions, STDOUT_FILENO, STDERR_FILENO);
  }
  if (request.pass_fd) {
    // Duplicating a descriptor onto itself clears close-on-exec, in the
    // child only.
    posix_spawn_file_actions_adddup2(actions, *request.pass_fd, *request.pass_fd);
  }
  short flags = POSIX_SPAWN_SETSIGDEF;
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&settings.attributes, &defaults);
  if (request.own_group) {
    posix_spawnattr_setpgroup(&settings.attributes, 0);
    flags |= POSIX_SPAWN_SETPGROUP;
  }
  posix_spawnattr_setflags(&settings.attributes, flags);

  std::vector<std::string> argv = request.argv;
  std::vector<std::string> env_lines;
  if (request.env) {
    for (const auto& [name, value] : *request.env) env_lines.push_back(name + "=" + value);
  }
  std::vector<char*> argv_pointers = pointers(argv);
  std::vector<char*> env_pointers = pointers(env_lines);
  pid_t pid = -1;
  const int error = posix_spawnp(&pid, argv_pointers[0], actions, &settings.attributes,
                                 argv_pointers.data(), request.env ? env_pointers.data() : environ);
  if (request.stdout_to_pipe) close(pipe_fds[1]);
  if (error != 0) {
    if (request.stdout_to_pipe) close(pipe_fds[0]);
    return {};
  }
  return {pid, request.stdout_to_pipe ? pipe_fds[0] : -1};
}

int wait_process(pid_t pid) {
  if (pid <= 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int run_process(const ProcessRequest& request) {
  return wait_process(spawn_process(request).pid);
}

}  // namespace wexen::test
