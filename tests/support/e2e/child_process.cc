#include "support/e2e/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>

#include <fstream>
#include <stdexcept>
#include <thread>

#include "support/file_contents.h"
#include "support/temp_dir.h"

extern char** environ;

namespace wexen::test::e2e {
namespace {

std::vector<std::string> env_lines(const std::map<std::string, std::string>& env) {
  std::vector<std::string> lines;
  for (const auto& [name, value] : env) lines.push_back(name + "=" + value);
  return lines;
}

std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> result;
  for (auto& s : strings) result.push_back(s.data());
  result.push_back(nullptr);
  return result;
}

}  // namespace

ChildProcess::ChildProcess(const Options& options) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  const std::string output = options.output.empty() ? "/dev/null" : options.output.string();
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                   0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  if (options.pass_fd) {
    // Clears close-on-exec on the descriptor for the child only.
    posix_spawn_file_actions_adddup2(&actions, *options.pass_fd, *options.pass_fd);
  }
  posix_spawnattr_setpgroup(&attributes, 0);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);
  std::vector<std::string> argv = options.argv;
  std::vector<std::string> env = env_lines(options.env);
  auto argv_pointers = pointers(argv);
  auto env_pointers = pointers(env);
  const int error = posix_spawnp(&pid_, argv[0].c_str(), &actions, &attributes,
                                 argv_pointers.data(), env_pointers.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (error != 0) throw std::runtime_error("could not start " + argv[0]);
}

ChildProcess::~ChildProcess() {
  stop();
}

// The leader is left unreaped (a zombie) until stop(): while it is, its
// process group id cannot be given to anyone else, so signalling the group
// reaches only what this test started.
std::optional<int> ChildProcess::wait_exit(std::chrono::milliseconds timeout) {
  if (exit_code_) return exit_code_;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
      return std::nullopt;
    }
    if (info.si_pid == pid_) {
      exit_code_ = info.si_code == CLD_EXITED ? info.si_status : -info.si_status;
      return exit_code_;
    }
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

bool ChildProcess::running() {
  return !wait_exit(std::chrono::milliseconds(0)).has_value();
}

void ChildProcess::stop() {
  if (pid_ <= 0) return;
  if (!exit_code_) {
    kill(-pid_, SIGTERM);
    wait_exit(std::chrono::seconds(3));
  }
  // Whatever of the group is left (web processes of a launcher).
  kill(-pid_, SIGKILL);
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
}

RunResult run_program(const std::vector<std::string>& argv,
                      const std::map<std::string, std::string>& env,
                      std::chrono::milliseconds timeout) {
  TempDir dir;
  ChildProcess::Options options;
  options.argv = argv;
  options.env = env.empty() ? own_environment() : env;
  options.output = dir / "output";
  RunResult result;
  {
    ChildProcess child(options);
    result.exit_code = child.wait_exit(timeout).value_or(-1000);
  }
  result.output = read_file(dir / "output");
  return result;
}

std::map<std::string, std::string> own_environment() {
  std::map<std::string, std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string line = *entry;
    const auto at = line.find('=');
    if (at != std::string::npos) env[line.substr(0, at)] = line.substr(at + 1);
  }
  return env;
}

void write_text(const std::filesystem::path& file, const std::string& text) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
}

}  // namespace wexen::test::e2e
