#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"

namespace wexen::platform {

// A program and its arguments, each passed as one value: nothing is ever
// re-split or interpreted by a shell.
struct ProgramCall {
  std::string program;                 // a name looked up on the search path, or a path
  std::vector<std::string> arguments;  // after the program's own name
  // Replaces the environment's search path for finding `program` (tests put
  // their programs first); by default the environment's is used.
  std::optional<std::string> search_path;
};

// How a program that was waited for ended.
struct ProgramEnd {
  int exit_code = 0;  // its exit code when it ended by itself
  int signal = 0;     // not 0: the signal that ended it (exit_code is then 0)

  bool succeeded() const { return exit_code == 0 && signal == 0; }
  bool operator==(const ProgramEnd&) const = default;
};

struct ProgramRun {
  ProgramEnd end;
  std::string output;  // its standard output, up to the limit asked for
};

// Runs a program as a child of the launcher and waits for its end: standard
// input on the null device, standard output collected (bytes beyond
// `output_limit_bytes` are read and dropped), standard error the launcher's
// own. No other descriptor of the launcher is passed on; signals start at
// their defaults. Blocks the calling thread for as long as the program runs.
// Failure (the program could not be started): the OS error text.
Result<ProgramRun> run_program(const ProgramCall& call, std::size_t output_limit_bytes);

// Starts a program detached from the launcher: a new session, standard
// streams on the null device, the launcher's environment and working folder.
// A background thread reaps it; nothing waits for it.
// Failure (the program could not be started): the OS error text.
Status start_program_detached(const ProgramCall& call);

// The path of the launcher's own program file, read once at start: after an
// update has replaced the file, this names the new one.
Result<std::filesystem::path> own_program_path();

}  // namespace wexen::platform
