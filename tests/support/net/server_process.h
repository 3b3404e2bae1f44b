#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace wexen::test::net {

// A test server running as a host program (support/host_program.h).
struct ServerProcess {
  long pid = -1;           // on the host
  std::uint16_t port = 0;  // the one it printed as "port N" once listening
};

// Starts `argv` (a server that prints "port N" once it listens, and takes
// the process to watch as --parent or --watch), waits for its port and
// returns it with its pid. `folder` is new and the server's own. Throws
// std::runtime_error when it does not start.
ServerProcess start_server_process(const std::vector<std::string>& argv,
                                   const std::filesystem::path& folder);

// Ends a server started above: SIGTERM, then SIGKILL after a grace period.
void stop_server_process(long pid);

}  // namespace wexen::test::net
