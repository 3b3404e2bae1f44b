#include "support/e2e/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <fstream>
#include <stdexcept>
#include <thread>

#include "support/process.h"

extern char** environ;

namespace wexen::test::e2e {

ChildProcess::ChildProcess(const Options& options) {
  ProcessRequest request;
  request.argv = options.argv;
  request.env = options.env;
  request.output = options.output;
  request.pass_fd = options.pass_fd;
  request.own_group = true;
  pid_ = spawn_process(request).pid;
  if (pid_ <= 0) throw std::runtime_error("could not start " + options.argv.at(0));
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

// The output comes through a pipe, not a file: a program killed while it
// runs here leaves nothing on disk behind. The pipe is read until the
// program ends, not until it closes: a program may leave a helper behind that
// still holds it, and that helper, in the program's group, ends with it.
RunResult run_program(const std::vector<std::string>& argv,
                      const std::map<std::string, std::string>& env,
                      std::chrono::milliseconds timeout) {
  ProcessRequest request;
  request.argv = argv;
  request.env = env.empty() ? own_environment() : env;
  request.stdout_to_pipe = true;
  request.stderr_to_pipe = true;
  request.own_group = true;
  const Spawned child = spawn_process(request);
  if (child.pid <= 0) throw std::runtime_error("could not start " + argv.at(0));
  fcntl(child.stdout_fd, F_SETFL, O_NONBLOCK);
  RunResult result;
  const auto read_available = [&] {
    char buffer[4096];
    for (ssize_t n; (n = read(child.stdout_fd, buffer, sizeof buffer)) > 0;) {
      result.output.append(buffer, static_cast<std::size_t>(n));
    }
  };
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    pollfd readable{child.stdout_fd, POLLIN, 0};
    poll(&readable, 1, 10);
    read_available();
    // Left unreaped until the group is signalled below, so that the group's
    // id still names only what this call started.
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(child.pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid == child.pid) {
      result.exit_code = info.si_code == CLD_EXITED ? info.si_status : -info.si_status;
      read_available();
      break;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      result.exit_code = -1000;
      break;
    }
  }
  kill(-child.pid, SIGKILL);
  waitpid(child.pid, nullptr, 0);
  close(child.stdout_fd);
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
