#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <memory>

#include "platform/child_start_linux.h"
#include "platform/os_error.h"
#include "platform/process.h"
#include "platform/unique_fd_linux.h"

namespace wexen::platform {
namespace {

// A call made ready for exec before fork: the program found on the search
// path, and argv (the program's name as given, then its arguments), whose
// pointers point into `texts`.
struct PreparedCall {
  std::string path;
  std::vector<std::string> texts;
  std::vector<char*> argv;

  ChildSetup setup() const {
    ChildSetup setup;
    setup.program = path.c_str();
    setup.argv = argv.data();
    return setup;
  }
};

Result<std::unique_ptr<PreparedCall>> prepare(const ProgramCall& call) {
  WEXEN_TRY(path, find_program(call.program, call.search_path ? &*call.search_path : nullptr));
  // On the heap, so that the pointers into `texts` never move.
  auto prepared = std::make_unique<PreparedCall>();
  prepared->path = std::move(*path);
  prepared->texts.push_back(call.program);
  prepared->texts.insert(prepared->texts.end(), call.arguments.begin(), call.arguments.end());
  for (std::string& text : prepared->texts) prepared->argv.push_back(text.data());
  prepared->argv.push_back(nullptr);
  return prepared;
}

ProgramEnd program_end(int status) {
  if (WIFSIGNALED(status)) return {0, WTERMSIG(status)};
  return {WIFEXITED(status) ? WEXITSTATUS(status) : 0, 0};
}

// Reads the child's output until it closes its end; keeps at most `limit`
// bytes, so a chatty program cannot fill the launcher's memory.
std::string read_output(int fd, std::size_t limit) {
  std::string output;
  std::array<char, 16 * 1024> buffer;
  while (true) {
    const ssize_t got = read(fd, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return output;
    const std::size_t room = limit - output.size();
    output.append(buffer.data(), std::min(room, static_cast<std::size_t>(got)));
  }
}

}  // namespace

Result<ProgramRun> run_program(const ProgramCall& call, std::size_t output_limit_bytes) {
  WEXEN_TRY(prepared, prepare(call));
  UniqueFd null_fd(open("/dev/null", O_RDONLY | O_CLOEXEC));
  if (!null_fd.valid()) return fail(last_os_error_text());
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return fail(last_os_error_text());
  UniqueFd output_read(ends[0]);
  UniqueFd output_write(ends[1]);

  ChildSetup setup = (*prepared)->setup();
  setup.stdin_fd = null_fd.get();
  setup.stdout_fd = output_write.get();
  WEXEN_TRY(pid, start_child(setup));
  output_write.reset();

  ProgramRun run;
  run.output = read_output(output_read.get(), output_limit_bytes);
  run.end = program_end(wait_for_child(*pid));
  return run;
}

Status start_program_detached(const ProgramCall& call) {
  WEXEN_TRY(prepared, prepare(call));
  return start_detached_child((*prepared)->setup());
}

Result<std::filesystem::path> own_program_path() {
  std::array<char, PATH_MAX> buffer;
  const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (length < 0) return fail(last_os_error_text());
  if (static_cast<std::size_t>(length) == buffer.size()) return fail(os_error_text(ENAMETOOLONG));
  return std::filesystem::path(std::string(buffer.data(), static_cast<std::size_t>(length)));
}

}  // namespace wexen::platform
