#pragma once

#include <filesystem>
#include <span>

#include "base/result.h"

namespace wexen::install {

// A download's temporary file, open for writing. Failures carry the
// system's error text.
class TempFileWriter {
 public:
  // Creates `path` as a new, empty file, readable and writable by its owner
  // only. Whatever held the name before (the file of a download a killed
  // launcher left, a link) is removed first, never opened: nothing is ever
  // written through a name that existed already.
  static Result<TempFileWriter> create(const std::filesystem::path& path);

  const std::filesystem::path& path() const { return path_; }

  TempFileWriter(TempFileWriter&& other) noexcept;
  TempFileWriter& operator=(TempFileWriter&&) = delete;
  ~TempFileWriter();

  // Writes all of `bytes`.
  Status write(std::span<const char> bytes);
  // The file is complete once this succeeds.
  Status close();

 private:
  TempFileWriter(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {}

  int fd_ = -1;
  std::filesystem::path path_;
};

}  // namespace wexen::install
