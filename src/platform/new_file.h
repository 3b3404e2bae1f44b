#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "base/result.h"

namespace wexen::update {

// Makes a new folder under `temp_root` that only the current user can
// enter, so no other account can swap a file in it between the signature
// check and the installer's start. Returns its path.
Result<std::filesystem::path> make_installer_folder(const std::filesystem::path& temp_root);

// A file of the installer folder, created new (never an existing file or a
// link) with access for the current user alone, and written piece by piece.
// Failures carry the system's text.
class InstallerFileWriter {
 public:
  static Result<InstallerFileWriter> create(const std::filesystem::path& file);

  InstallerFileWriter(InstallerFileWriter&& other) noexcept;
  InstallerFileWriter& operator=(InstallerFileWriter&&) = delete;
  ~InstallerFileWriter();

  Status write(std::span<const std::uint8_t> bytes);
  // The file is complete once this succeeds.
  Status close();

 private:
  explicit InstallerFileWriter(int handle) : handle_(handle) {}

  int handle_ = -1;
};

}  // namespace wexen::update
