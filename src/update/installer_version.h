#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "base/result.h"
#include "update/installer_package.h"

namespace wexen::update {

// The signature covers only the installer's bytes, not the version the
// manifest announces, so an older signed installer could be served under a
// newer number. This reads the version the installer itself carries and
// fails unless it is exactly `announced`:
//   Debian package: its `Version` control field (dpkg-deb --field <file> Version).
//   MSI: the ProductVersion of its Property table; EXE: the product version
//   of its version resource (both on Windows only; elsewhere they fail).
// `search_path` replaces $PATH for finding dpkg-deb (tests only).
Status check_installer_version(InstallerKind kind, const std::filesystem::path& file,
                               const std::string& announced,
                               const std::optional<std::string>& search_path = std::nullopt);

}  // namespace wexen::update
