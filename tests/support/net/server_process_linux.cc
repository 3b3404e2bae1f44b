#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

#include "support/net/server_process.h"
#include "support/process.h"
#include "support/wait.h"

namespace wexen::test::net {
namespace {

// Reads one line from `fd`, waiting at most `timeout`; empty on timeout or
// end of file.
std::string read_line(int fd, std::chrono::milliseconds timeout) {
  std::string line;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return {};
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    char c = 0;
    if (read(fd, &c, 1) <= 0) return {};
    if (c == '\n') return line;
    line += c;
  }
}

}  // namespace

// The server is this test's child: it reports through a pipe and ends
// itself when its parent changes.
ServerProcess start_server_process(const std::vector<std::string>& argv,
                                   const std::filesystem::path&) {
  ProcessRequest request;
  request.argv = argv;
  request.argv.insert(request.argv.end(), {"--parent", std::to_string(getpid())});
  request.stdout_to_pipe = true;
  const Spawned child = spawn_process(request);
  if (child.pid <= 0) throw std::runtime_error("could not start the test server");
  const std::string line = read_line(child.stdout_fd, std::chrono::seconds(20));
  close(child.stdout_fd);
  if (!line.starts_with("port ")) {
    stop_server_process(child.pid);
    throw std::runtime_error("the test server did not start");
  }
  return {child.pid, static_cast<std::uint16_t>(std::stoi(line.substr(5)))};
}

// SIGTERM, then SIGKILL after a grace period; reaped either way.
void stop_server_process(long pid) {
  if (pid <= 0) return;
  kill(static_cast<pid_t>(pid), SIGTERM);
  int status = 0;
  const bool ended =
      wait_until([&] { return waitpid(static_cast<pid_t>(pid), &status, WNOHANG) != 0; },
                 std::chrono::seconds(5));
  if (!ended) {
    kill(static_cast<pid_t>(pid), SIGKILL);
    wait_process(static_cast<pid_t>(pid));
  }
}

}  // namespace wexen::test::net
