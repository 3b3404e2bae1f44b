#include "platform/child_start_linux.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <thread>

#include "platform/os_error.h"
#include "platform/unique_fd_linux.h"

extern char** environ;

namespace wexen::platform {
namespace {

// Signals the launcher ignores or blocks (a multi-threaded GUI program may do
// either) would otherwise pass to the program, which expects a fresh start.
void reset_signals() {
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  for (int sig = 1; sig < NSIG; ++sig) {
    struct sigaction current {};
    if (sigaction(sig, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) {
      struct sigaction standard {};
      standard.sa_handler = SIG_DFL;
      sigaction(sig, &standard, nullptr);
    }
  }
}

// Runs in the child: only async-signal-safe calls until exec.
[[noreturn]] void exec_child(const ChildSetup& setup, int error_pipe) {
  auto report = [error_pipe](int error) {
    [[maybe_unused]] ssize_t ignored = write(error_pipe, &error, sizeof error);
    _exit(127);
  };
  if (setup.new_session && setsid() < 0) report(errno);
  const int streams[] = {setup.stdin_fd, setup.stdout_fd, setup.stderr_fd};
  for (int target = 0; target < 3; ++target) {
    if (streams[target] >= 0 && dup2(streams[target], target) < 0) report(errno);
  }
  if (setup.folder_fd >= 0 && fchdir(setup.folder_fd) < 0) report(errno);
  reset_signals();
  // Descriptors the launcher opened without close-on-exec (sockets, files of
  // other threads) stay with the launcher. Older kernels lack the flag; the
  // start goes on without it.
  close_range(STDERR_FILENO + 1, ~0U, CLOSE_RANGE_CLOEXEC);
  if (setup.folder_fd >= 0) {
    // Named relative to the pinned working folder, so the only lookup left
    // is its own name; AT_SYMLINK_NOFOLLOW refuses it if it became a link.
    syscall(SYS_execveat, AT_FDCWD, setup.program, setup.argv, environ, AT_SYMLINK_NOFOLLOW);
  } else {
    execve(setup.program, setup.argv, environ);
  }
  report(errno);
  _exit(127);
}

}  // namespace

Result<pid_t> start_child(const ChildSetup& setup) {
  // The child writes its errno here when exec fails; a successful exec
  // closes the pipe and the parent reads nothing.
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return fail(last_os_error_text());
  UniqueFd read_end(ends[0]);
  UniqueFd write_end(ends[1]);

  const pid_t pid = fork();
  if (pid < 0) return fail(last_os_error_text());
  if (pid == 0) exec_child(setup, write_end.get());
  write_end.reset();

  int child_error = 0;
  ssize_t got;
  do {
    got = read(read_end.get(), &child_error, sizeof child_error);
  } while (got < 0 && errno == EINTR);
  if (got == static_cast<ssize_t>(sizeof child_error)) {
    wait_for_child(pid);
    return fail(os_error_text(child_error));
  }
  return pid;
}

Status start_detached_child(ChildSetup setup) {
  UniqueFd null_fd(open("/dev/null", O_RDWR | O_CLOEXEC));
  if (!null_fd.valid()) return fail(last_os_error_text());
  setup.stdin_fd = setup.stdout_fd = setup.stderr_fd = null_fd.get();
  setup.new_session = true;
  WEXEN_TRY(pid, start_child(setup));
  reap_in_background(*pid);
  return {};
}

int wait_for_child(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return 0;
  }
  return status;
}

void reap_in_background(pid_t pid) {
  // The program has started whatever happens here; without a thread to wait
  // for it, it stays a zombie until the launcher ends.
  try {
    std::thread([pid] { wait_for_child(pid); }).detach();
  } catch (const std::system_error&) {
  }
}

Result<std::string> find_program(const std::string& program, const std::string* search_path) {
  if (program.empty()) return fail(os_error_text(ENOENT));
  if (program.find('/') != std::string::npos) return program;
  std::string path;
  if (search_path != nullptr) {
    path = *search_path;
  } else {
    const char* env_path = std::getenv("PATH");
    path = env_path != nullptr ? env_path : "/usr/local/bin:/usr/bin:/bin";
  }
  int last_error = ENOENT;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    // An empty entry means the current folder.
    const std::string folder = end == start ? "." : path.substr(start, end - start);
    const std::string candidate = folder + "/" + program;
    struct stat info {};
    if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
      if (access(candidate.c_str(), X_OK) == 0) return candidate;
      last_error = EACCES;
    }
    start = end + 1;
  }
  return fail(os_error_text(last_error));
}

}  // namespace wexen::platform
