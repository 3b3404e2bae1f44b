#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

#include "base/result.h"

namespace wexen::update {

// An installer file whose bytes nobody can change while this object lives,
// as far as the system allows, so that what the installer reads is what was
// checked. Every check and the installer read it through path().
//   Windows: the file itself, held open without write or delete sharing:
//     no program can change, rename or remove it; the installer gets a copy
//     of the handle (handle()) and keeps the file so for as long as it runs.
//   Linux: the player's own programs can change any file the player owns,
//     so the bytes are copied into memory that is sealed against writing
//     (a sealed memfd); path() is its name under /proc, readable by this
//     process's children, also by the privileged installer.
class HeldFile {
 public:
  static Result<HeldFile> hold(const std::filesystem::path& file);

  HeldFile(HeldFile&& other) noexcept;
  HeldFile& operator=(HeldFile&& other) noexcept;
  ~HeldFile();

  const std::filesystem::path& path() const { return path_; }
  // The system's handle of the held bytes (a HANDLE on Windows, a file
  // descriptor on Linux).
  std::intptr_t handle() const { return handle_; }

 private:
  HeldFile(std::filesystem::path path, std::intptr_t handle)
      : path_(std::move(path)), handle_(handle) {}
  void close();

  std::filesystem::path path_;
  std::intptr_t handle_ = -1;
};

}  // namespace wexen::update
