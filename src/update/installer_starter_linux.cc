#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/os_error.h"
#include "update/installer_starter.h"

namespace wexen::update {
namespace {

// The same search execvp does, done before fork so that the child only
// makes async-signal-safe calls.
Result<std::string> find_program(const std::string& program, const std::string& search_path) {
  if (program.empty()) return fail(platform::os_error_text(ENOENT));
  if (program.find('/') != std::string::npos) return program;
  int last_error = ENOENT;
  std::size_t start = 0;
  while (start <= search_path.size()) {
    std::size_t end = search_path.find(':', start);
    if (end == std::string::npos) end = search_path.size();
    // An empty entry means the current folder.
    const std::string folder = end == start ? "." : search_path.substr(start, end - start);
    const std::string candidate = folder + "/" + program;
    struct stat info {};
    if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
      if (access(candidate.c_str(), X_OK) == 0) return candidate;
      last_error = EACCES;
    }
    start = end + 1;
  }
  return fail(platform::os_error_text(last_error));
}

// Runs in the grandchild: only async-signal-safe calls until exec.
[[noreturn]] void exec_detached(const char* path, char* const* argv, int report_fd) {
  const int null_fd = open("/dev/null", O_RDWR);
  if (null_fd >= 0) {
    dup2(null_fd, STDIN_FILENO);
    dup2(null_fd, STDOUT_FILENO);
    dup2(null_fd, STDERR_FILENO);
    if (null_fd > STDERR_FILENO) close(null_fd);
  }
  // The launcher's own descriptors are not the installer's business; the
  // report pipe closes itself on exec.
  if (report_fd > STDERR_FILENO + 1) close_range(STDERR_FILENO + 1, report_fd - 1, 0);
  close_range(report_fd + 1, UINT_MAX, 0);
  // Threads of the launcher may have blocked signals; the installer starts clean.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGCHLD}) signal(sig, SIG_DFL);

  execv(path, argv);
  const int error = errno;
  [[maybe_unused]] ssize_t ignored = write(report_fd, &error, sizeof error);
  _exit(127);
}

}  // namespace

Status DetachedInstallerStarter::start(const InstallerCommand& command) {
  const char* env_path = std::getenv("PATH");
  const std::string search_path =
      search_path_ ? *search_path_
                   : (env_path != nullptr ? env_path : "/usr/local/bin:/usr/bin:/bin");
  auto path = find_program(command.program, search_path);
  if (!path) return fail(path.error());

  std::vector<std::string> args;
  args.push_back(command.program);
  args.insert(args.end(), command.arguments.begin(), command.arguments.end());
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  // The grandchild writes its errno here when exec fails; a successful exec
  // closes the pipe and the parent reads nothing.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return fail(platform::last_os_error_text());

  const pid_t child = fork();
  if (child < 0) {
    const int error = errno;
    close(report[0]);
    close(report[1]);
    return fail(platform::os_error_text(error));
  }
  if (child == 0) {
    // A new session detaches from the launcher's terminal and process
    // group; the second fork hands the installer to init so that nobody
    // has to wait for it.
    close(report[0]);
    setsid();
    const pid_t grandchild = fork();
    if (grandchild < 0) {
      const int error = errno;
      [[maybe_unused]] ssize_t ignored = write(report[1], &error, sizeof error);
      _exit(127);
    }
    if (grandchild > 0) _exit(0);
    exec_detached(path->c_str(), argv.data(), report[1]);
  }

  close(report[1]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  int error = 0;
  ssize_t count;
  do {
    count = read(report[0], &error, sizeof error);
  } while (count < 0 && errno == EINTR);
  close(report[0]);
  if (count == static_cast<ssize_t>(sizeof error)) return fail(platform::os_error_text(error));
  return {};
}

}  // namespace wexen::update
