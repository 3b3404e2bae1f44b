#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "base/result.h"

namespace wexen::install {

// A file being written from an archive entry. Creation never follows a
// symbolic link and replaces whatever file had the name before. Failures
// carry the system's error text.
class EntryFile {
 public:
  // `executable_bits` are the owner/group/other execute bits (mask 0111) the
  // entry was stored with; the file is created 0644 plus those, under the
  // process's umask. No other permission or time stamp is kept.
  static Result<EntryFile> create(const std::filesystem::path& path, unsigned executable_bits);

  EntryFile(EntryFile&& other) noexcept;
  EntryFile& operator=(EntryFile&&) = delete;
  ~EntryFile();

  Status write(std::span<const char> data);
  Status close();

 private:
  explicit EntryFile(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace wexen::install
