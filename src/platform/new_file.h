#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

#include "base/result.h"

namespace wexen::platform {

// Makes a new folder under `root`, named `prefix` and a fresh, unguessable
// ending, that only the current user can enter: no other account can swap a
// file in it. Returns its path. Failure: the OS error text.
Result<std::filesystem::path> make_private_folder(const std::filesystem::path& root,
                                                  std::string_view prefix);

// A file created new (never an existing file or a link) with access for the
// current user alone, and written piece by piece. Failures carry the
// system's text.
class NewFileWriter {
 public:
  static Result<NewFileWriter> create(const std::filesystem::path& file);

  NewFileWriter(NewFileWriter&& other) noexcept;
  NewFileWriter& operator=(NewFileWriter&&) = delete;
  ~NewFileWriter();

  Status write(std::span<const std::uint8_t> bytes);
  // The file is complete once this succeeds.
  Status close();

 private:
  explicit NewFileWriter(std::intptr_t handle) : handle_(handle) {}

  std::intptr_t handle_ = -1;  // the system's handle of the open file
};

}  // namespace wexen::platform
