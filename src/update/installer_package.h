#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace wexen::update {

// The installer formats the updater can start.
enum class InstallerKind { msi, exe, deb };

// Recognises an installer by its first bytes: an MSI package (a compound
// file), an EXE ("MZ") or a Debian package (an ar archive). ZIP archives
// are not an installer themselves; see unpack_installer.
std::optional<InstallerKind> installer_kind_of(std::span<const std::uint8_t> bytes);

// The installer to write to disk and start.
struct InstallerPackage {
  InstallerKind kind;
  std::vector<std::uint8_t> bytes;
};

// Takes the verified download: an installer as it is, or a ZIP archive
// holding one (the first entry that is an installer is used). Anything else
// fails with "invalid updater binary format".
Result<InstallerPackage> unpack_installer(std::vector<std::uint8_t> download);

// The name the installer is stored under; the extension tells the system
// what it is. Fixed, so that nothing in the download chooses a path.
std::string_view installer_file_name(InstallerKind kind);

}  // namespace wexen::update
