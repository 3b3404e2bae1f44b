#pragma once

#include <optional>
#include <string>
#include <vector>

#include "update/installer_package.h"

namespace wexen::update {

// How much of its interface a Windows installer shows.
enum class InstallMode {
  passive,   // progress only, no questions
  basic_ui,  // a basic interface
  quiet,     // nothing at all
};

// A program and its arguments, each passed as one value: nothing is ever
// re-split or interpreted by a shell.
struct InstallerCommand {
  std::string program;
  std::vector<std::string> arguments;

  bool operator==(const InstallerCommand&) const = default;
};

// The command that starts an installer stored at `file`:
//   MSI: <system_root>\System32\msiexec.exe /i <file> <mode> /promptrestart
//        ("msiexec.exe" when there is no system root)
//   EXE: <file> <mode> /UPDATE
//   Debian package: pkexec dpkg -i <file> (the desktop's privilege prompt)
// The same code on every platform, so each form can be checked as a value.
InstallerCommand installer_command(InstallerKind kind, const std::string& file, InstallMode mode,
                                   const std::optional<std::string>& system_root);

}  // namespace wexen::update
