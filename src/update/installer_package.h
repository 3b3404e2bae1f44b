#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

#include "base/result.h"

namespace wexen::update {

// The installer formats the updater can start.
enum class InstallerKind { msi, exe, deb };

// Recognises an installer by its first bytes: an MSI package (a compound
// file), an EXE ("MZ") or a Debian package (an ar archive). ZIP archives
// are not an installer themselves; see unpack_installer.
std::optional<InstallerKind> installer_kind_of(std::span<const std::uint8_t> bytes);

// The installer to start, in its private folder.
struct InstallerPackage {
  InstallerKind kind;
  std::filesystem::path file;  // named by installer_file_name(kind)
};

// Takes the verified download `download` (a file of a private installer
// folder): an installer as it is, renamed to its fixed name beside it, or a
// ZIP archive holding one (the first entry that is an installer is copied
// out beside it, piece by piece). Anything else fails with "invalid updater
// binary format".
Result<InstallerPackage> unpack_installer(const std::filesystem::path& download);

// The name the installer is stored under; the extension tells the system
// what it is. Fixed, so that nothing in the download chooses a path.
std::string_view installer_file_name(InstallerKind kind);

}  // namespace wexen::update
