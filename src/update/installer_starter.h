#pragma once

#include <optional>
#include <string>

#include "base/result.h"
#include "update/installer_command.h"

namespace wexen::update {

// Starts a downloaded installer and does not wait for it: the launcher ends
// right after so that the installer can replace it.
class InstallerStarter {
 public:
  virtual ~InstallerStarter() = default;
  // Success means the program is running. Failure: the system's text.
  virtual Status start(const InstallerCommand& command) = 0;
};

// The system's own way: a detached process in a session of its own, with
// standard input and output on the null device, found on the search path.
class DetachedInstallerStarter final : public InstallerStarter {
 public:
  // `search_path` replaces $PATH for finding the program (tests put their
  // stand-ins first); by default the environment's $PATH is used.
  explicit DetachedInstallerStarter(std::optional<std::string> search_path = std::nullopt)
      : search_path_(std::move(search_path)) {}

  Status start(const InstallerCommand& command) override;

 private:
  std::optional<std::string> search_path_;
};

}  // namespace wexen::update
