#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace wexen::test::net {

// Runs a program found on PATH and waits for it, its standard input on the
// null device and its output (both streams) appended to `output_file`.
// Returns the exit code, or -1 when it could not run or was killed.
int run_tool(const std::vector<std::string>& argv, const std::filesystem::path& output_file);

// A started child whose standard output the caller reads through a pipe;
// standard error stays the test's own, so its complaints show in the log.
struct SpawnedChild {
  pid_t pid = -1;
  int stdout_fd = -1;
};
SpawnedChild spawn_with_stdout_pipe(const std::vector<std::string>& argv);

// Reads one line from `fd`, waiting at most `timeout_ms`; empty on timeout or
// end of file.
std::string read_line(int fd, int timeout_ms);

// Ends a child this test started: SIGTERM, then SIGKILL after a grace period,
// and reaps it.
void stop_child(pid_t pid);

// Python 3 for the test servers: /usr/bin/python3 when present.
std::string python3();

}  // namespace wexen::test::net
