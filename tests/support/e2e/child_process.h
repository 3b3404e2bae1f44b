#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace wexen::test::e2e {

// A program started by a test, in a process group of its own so that what
// it starts in turn (web processes) ends with it. Ended by the destructor.
class ChildProcess {
 public:
  struct Options {
    std::vector<std::string> argv;
    // The whole environment of the child (nothing is inherited).
    std::map<std::string, std::string> env;
    std::filesystem::path output;  // stdout and stderr; /dev/null when empty
    std::optional<int> pass_fd;    // kept open in the child (Xvfb -displayfd)
  };

  explicit ChildProcess(const Options& options);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  int pid() const { return pid_; }
  // The exit code once the process has ended (-signal when killed by one),
  // or nothing when it still runs at the deadline.
  std::optional<int> wait_exit(std::chrono::milliseconds timeout);
  bool running();
  // SIGTERM to the group, then SIGKILL if it lingers.
  void stop();

 private:
  int pid_ = -1;
  std::optional<int> exit_code_;
};

// Runs a program to its end; its exit code and output (stdout + stderr).
struct RunResult {
  int exit_code = -1;
  std::string output;
};
RunResult run_program(const std::vector<std::string>& argv,
                      const std::map<std::string, std::string>& env = {},
                      std::chrono::milliseconds timeout = std::chrono::seconds(30));

// The test process's own environment, as a map.
std::map<std::string, std::string> own_environment();

void write_text(const std::filesystem::path& file, const std::string& text);

}  // namespace wexen::test::e2e
