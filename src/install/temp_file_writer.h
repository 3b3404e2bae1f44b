#pragma once

#include <filesystem>
#include <span>

#include "base/result.h"

namespace wexen::install {

// A download's temporary file, open for writing. Failures carry the
// system's error text.
class TempFileWriter {
 public:
  // Creates the file, or empties an existing one.
  static Result<TempFileWriter> create(const std::filesystem::path& path);

  TempFileWriter(TempFileWriter&& other) noexcept;
  TempFileWriter& operator=(TempFileWriter&&) = delete;
  ~TempFileWriter();

  // Writes all of `bytes`.
  Status write(std::span<const char> bytes);
  // The file is complete once this succeeds.
  Status close();

 private:
  explicit TempFileWriter(int fd) : fd_(fd) {}

  int fd_ = -1;
};

}  // namespace wexen::install
