#include <unistd.h>

#include <stdexcept>

#include "support/net/child_process.h"
#include "support/net/server_process.h"

namespace wexen::test::net {

std::string host_python3() {
  return python3();
}

// The server is this test's child: it reports through a pipe and ends
// itself when its parent changes.
ServerProcess start_server_process(const std::vector<std::string>& argv,
                                   const std::filesystem::path&) {
  std::vector<std::string> command = argv;
  command.insert(command.end(), {"--parent", std::to_string(getpid())});
  const SpawnedChild child = spawn_with_stdout_pipe(command);
  if (child.pid <= 0) throw std::runtime_error("could not start the test HTTPS server");
  const std::string line = read_line(child.stdout_fd, 20000);
  close(child.stdout_fd);
  if (!line.starts_with("port ")) {
    stop_child(child.pid);
    throw std::runtime_error("the test HTTPS server did not start");
  }
  return {child.pid, static_cast<std::uint16_t>(std::stoi(line.substr(5)))};
}

void stop_server_process(long pid) {
  stop_child(static_cast<pid_t>(pid));
}

}  // namespace wexen::test::net
