#pragma once

#include <cstddef>
#include <filesystem>
#include <span>
#include <vector>

#include "base/result.h"

namespace wexen {

// Writes a download into its temporary file through one large buffer, so a
// stream of small network pieces becomes few large writes. Failures carry
// the system's error text.
class TempFileWriter {
 public:
  static constexpr std::size_t kBufferBytes = 1 << 20;

  // Creates the file, or empties an existing one.
  static Result<TempFileWriter> create(const std::filesystem::path& path);

  TempFileWriter(TempFileWriter&& other) noexcept;
  TempFileWriter& operator=(TempFileWriter&&) = delete;
  ~TempFileWriter();

  Status write(std::span<const char> bytes);
  // Writes out what the buffer holds.
  Status flush();
  // Flushes and closes; the file is complete once this succeeds.
  Status close();

 private:
  explicit TempFileWriter(int fd);
  Status write_all(std::span<const char> bytes);

  int fd_ = -1;
  std::vector<char> buffer_;
};

}  // namespace wexen
