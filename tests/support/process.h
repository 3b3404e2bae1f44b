#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace wexen::test {

// How the tests start a program on Linux: every helper that runs a child
// (host programs, servers, archive tools, the end-to-end world) goes through
// spawn_process, so that they all treat standard streams, signals and the
// environment alike.
struct ProcessRequest {
  std::vector<std::string> argv;  // argv[0] is looked up on PATH
  // The child's whole environment; none: this process's own.
  std::optional<std::map<std::string, std::string>> env = std::nullopt;
  std::filesystem::path folder = {};  // its working folder; empty: this process's
  // Standard output and error, appended to this file; empty: the null device.
  std::filesystem::path output = {};
  // Standard output into a pipe that the caller reads (Spawned::stdout_fd);
  // standard error then stays this process's, so that complaints show in the
  // test's log. Overrides `output`.
  bool stdout_to_pipe = false;
  // With stdout_to_pipe: standard error into the same pipe.
  bool stderr_to_pipe = false;
  // A descriptor that stays open, under its own number, in the child only.
  std::optional<int> pass_fd = std::nullopt;
  // A process group of its own, so that what the child starts in turn can be
  // signalled with it.
  bool own_group = false;
};

struct Spawned {
  pid_t pid = -1;      // -1: it could not start
  int stdout_fd = -1;  // with stdout_to_pipe: the pipe's reading end, the caller's to close
};

// Starts the program with its standard input on the null device and SIGPIPE
// at its default (whatever this process ignores).
Spawned spawn_process(const ProcessRequest& request);

// Waits for a child of this process and reaps it: its exit code, or -1 when
// a signal ended it.
int wait_process(pid_t pid);

// Starts the program and waits for it: its exit code, or -1 when it could not
// start or a signal ended it.
int run_process(const ProcessRequest& request);

}  // namespace wexen::test
