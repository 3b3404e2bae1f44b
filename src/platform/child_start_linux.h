#pragma once

#include <sys/types.h>

#include <string>

#include "base/result.h"

namespace wexen::platform {

// What a child needs between fork and exec. Every pointer is prepared by
// the parent: the child makes only async-signal-safe calls.
struct ChildSetup {
  const char* program = nullptr;  // path to run; relative to `folder_fd` when that is set
  char* const* argv = nullptr;
  // When set (>= 0): the working folder, entered by descriptor, and the
  // program is run from there without following a link in its own name.
  int folder_fd = -1;
  // The child's standard streams; -1 keeps the launcher's.
  int stdin_fd = -1;
  int stdout_fd = -1;
  int stderr_fd = -1;
  bool new_session = false;  // its own session and process group, no terminal
};

// Forks and execs. Returns once the program runs (its exec succeeded); an
// exec that failed in the child comes back through a close-on-exec pipe as
// the OS error text, and that child is reaped here.
Result<pid_t> start_child(const ChildSetup& setup);

// Starts the child detached: a new session, standard streams on the null
// device, reaped on a thread of its own.
Status start_detached_child(ChildSetup setup);

// Waits for the child to end and returns its raw wait status.
int wait_for_child(pid_t pid);

// Reaps the child on a thread of its own, discarding its status.
void reap_in_background(pid_t pid);

// The search execvp does, done before fork: `program` unchanged when it
// holds a "/", else the first executable regular file of that name in the
// folders of `search_path` (an empty entry is the current folder), else the
// environment's $PATH. Failure: the OS error text (ENOENT, or EACCES when
// only files without execute permission were found).
Result<std::string> find_program(const std::string& program, const std::string* search_path);

}  // namespace wexen::platform
