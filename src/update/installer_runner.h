#pragma once

#include <optional>
#include <string>

#include "base/result.h"
#include "platform/process.h"
#include "update/held_file.h"
#include "update/installer_command.h"

namespace wexen::update {

// Starts a downloaded installer, in one of two ways by its kind:
//  - run(): as a child of the running launcher, waiting for its end. The
//    privilege prompt (pkexec) serves only a caller that is still alive, and
//    the launcher must know whether the update went in.
//  - start(): on its own, for a Windows installer, which replaces the
//    launcher's files and so needs the launcher gone: the launcher ends as
//    soon as it has started.
class InstallerRunner {
 public:
  virtual ~InstallerRunner() = default;
  // How the installer ended. Failure: it could not be started at all (the
  // system's text).
  virtual Result<platform::ProgramEnd> run(const InstallerCommand& command) = 0;
  // Starts the installer and returns without waiting. `package` is the held
  // installer file the command names; where the system allows, the
  // installer process gets its own copy of the hold, so that the file stays
  // unchangeable until the installer ends, after this launcher has gone.
  // Failure: the system's text.
  virtual Status start(const InstallerCommand& command, const HeldFile& package);
};

// The system's own way: a child process found on the search path.
class ChildInstallerRunner final : public InstallerRunner {
 public:
  // `search_path` replaces $PATH for finding the program (tests put their
  // own programs first); by default the environment's $PATH is used.
  explicit ChildInstallerRunner(std::optional<std::string> search_path = std::nullopt)
      : search_path_(std::move(search_path)) {}

  Result<platform::ProgramEnd> run(const InstallerCommand& command) override;
  Status start(const InstallerCommand& command, const HeldFile& package) override;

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
