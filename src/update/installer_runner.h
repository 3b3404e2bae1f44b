#pragma once

#include <optional>
#include <string>

#include "base/result.h"
#include "platform/process.h"
#include "update/installer_command.h"

namespace wexen::update {

// Runs a downloaded installer as a child of the running launcher and waits
// for its end. The privilege prompt (pkexec) serves only a caller that is
// still alive, and the launcher must know whether the update went in.
class InstallerRunner {
 public:
  virtual ~InstallerRunner() = default;
  // How the installer ended. Failure: it could not be started at all (the
  // system's text).
  virtual Result<platform::ProgramEnd> run(const InstallerCommand& command) = 0;
};

// The system's own way: a child process found on the search path.
class ChildInstallerRunner final : public InstallerRunner {
 public:
  // `search_path` replaces $PATH for finding the program (tests put their
  // own programs first); by default the environment's $PATH is used.
  explicit ChildInstallerRunner(std::optional<std::string> search_path = std::nullopt)
      : search_path_(std::move(search_path)) {}

  Result<platform::ProgramEnd> run(const InstallerCommand& command) override;

 private:
  std::optional<std::string> search_path_;
};

// The player's message for an installer that ended without success. pkexec
// ends with 126 when the prompt was closed or permission refused and with
// 127 when it could not ask at all; any other status is the installer's own
// (dpkg's, behind pkexec).
std::string installer_failure_text(const InstallerCommand& command,
                                   const platform::ProgramEnd& end);

}  // namespace wexen::update
