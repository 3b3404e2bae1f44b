#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <thread>

#include "platform/detached_process.h"
#include "platform/os_error.h"

extern char** environ;

namespace wexen::platform {
namespace {

// Opens `path` refusing a symbolic link anywhere on the way (openat2 with
// RESOLVE_NO_SYMLINKS); the caller passes paths that were fully resolved, so a
// link found now was put there after the check.
int open_without_links(const std::filesystem::path& path, int flags) {
  open_how how{};
  how.flags = static_cast<unsigned long long>(flags | O_PATH | O_CLOEXEC);
  how.resolve = RESOLVE_NO_SYMLINKS;
  const long fd = syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how);
  return static_cast<int>(fd);
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }

 private:
  int fd_;
};

// In the child between fork and exec only async-signal-safe calls are made.
[[noreturn]] void exec_child(int program_fd, int dir_fd, int null_fd, int error_pipe,
                             const char* program_path) {
  auto report = [&](int error) {
    ssize_t ignored = write(error_pipe, &error, sizeof error);
    (void)ignored;
    _exit(127);
  };
  if (setsid() < 0) report(errno);
  if (dup2(null_fd, STDIN_FILENO) < 0 || dup2(null_fd, STDOUT_FILENO) < 0 ||
      dup2(null_fd, STDERR_FILENO) < 0) {
    report(errno);
  }
  if (fchdir(dir_fd) < 0) report(errno);
  // A script is run by its interpreter through /dev/fd/N, which must stay
  // open across exec; a binary does not need it, and no other fd leaks.
  if (fcntl(program_fd, F_SETFD, 0) < 0) report(errno);
  char* const argv[] = {const_cast<char*>(program_path), nullptr};
  syscall(SYS_execveat, program_fd, "", argv, environ, AT_EMPTY_PATH);
  report(errno);
  _exit(127);
}

}  // namespace

Result<std::filesystem::path> final_path(const std::filesystem::path& path) {
  char* resolved = realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return fail(last_os_error_text());
  std::filesystem::path result(resolved);
  free(resolved);
  return result;
}

Status start_detached_resolved(const std::filesystem::path& program,
                               const std::filesystem::path& working_dir) {
  FileDescriptor program_fd(open_without_links(program, 0));
  if (!program_fd.valid()) return fail(last_os_error_text());
  FileDescriptor dir_fd(open_without_links(working_dir, O_DIRECTORY));
  if (!dir_fd.valid()) return fail(last_os_error_text());
  FileDescriptor null_fd(open("/dev/null", O_RDWR | O_CLOEXEC));
  if (!null_fd.valid()) return fail(last_os_error_text());

  int error_pipe[2];
  if (pipe2(error_pipe, O_CLOEXEC) < 0) return fail(last_os_error_text());
  FileDescriptor pipe_read(error_pipe[0]);

  const std::string program_text = program.string();
  const pid_t pid = fork();
  if (pid < 0) {
    const int fork_error = errno;
    close(error_pipe[1]);
    return fail(os_error_text(fork_error));
  }
  if (pid == 0) {
    exec_child(program_fd.get(), dir_fd.get(), null_fd.get(), error_pipe[1],
               program_text.c_str());
  }
  close(error_pipe[1]);

  // The pipe closes on a successful exec; otherwise the child sends errno.
  int child_error = 0;
  ssize_t got;
  do {
    got = read(pipe_read.get(), &child_error, sizeof child_error);
  } while (got < 0 && errno == EINTR);
  if (got == static_cast<ssize_t>(sizeof child_error)) {
    waitpid(pid, nullptr, 0);
    return fail(os_error_text(child_error));
  }

  std::thread([pid] {
    int status;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return {};
}

}  // namespace wexen::platform
