#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

#include "base/result.h"
#include "update/file_digest.h"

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
  Digest digest;               // of the bytes written into `file`
};

// Gives a downloaded file the fixed name of the installer kind its first
// bytes show, so that the system knows what it is when it is started as it
// is; a ZIP archive, or anything else, keeps its name. Returns its path.
Result<std::filesystem::path> name_by_kind(const std::filesystem::path& download);

// The installer kind of a file by its first bytes (none for other files).
Result<std::optional<InstallerKind>> installer_kind_of_file(const std::filesystem::path& file);

// Takes the verified download `source`: an installer is copied as it is,
// a ZIP archive's first entry that is an installer is unpacked (piece by
// piece), into `folder` under its fixed name. Anything else fails with
// "invalid updater binary format". The digest of what was written lets the
// caller check that the file still holds it once it is held.
Result<InstallerPackage> unpack_installer(const std::filesystem::path& source,
                                          const std::filesystem::path& folder);

// The name the installer is stored under; the extension tells the system
// what it is. Fixed, so that nothing in the download chooses a path.
std::string_view installer_file_name(InstallerKind kind);

}  // namespace wexen::update
