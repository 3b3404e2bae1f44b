#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "base/result.h"

namespace wexen::install {

// One extraction worker's reader of the archive file: its own descriptor,
// reads at an offset (no shared position), and a read-ahead buffer so that
// the few KiB at a time that the ZIP reader asks for cost few system calls.
// Used by one thread at a time. Failures carry the system's error text.
class ArchiveFile {
 public:
  static Result<ArchiveFile> open(const std::filesystem::path& path);

  ArchiveFile(ArchiveFile&& other) noexcept;
  ArchiveFile& operator=(ArchiveFile&&) = delete;
  ~ArchiveFile();

  // Fills `out` from `offset` on; fewer bytes only at the end of the file.
  // Small reads go through the read-ahead buffer, large ones straight into
  // `out`.
  Result<std::size_t> read(std::uint64_t offset, std::span<char> out);

  // As `read`, leaving the read-ahead buffer as it is: for the scattered
  // small reads that would otherwise throw away what is buffered.
  Result<std::size_t> read_uncached(std::uint64_t offset, std::span<char> out);

  // The file's length in bytes; 0 when it cannot be told.
  std::uint64_t size() const;

  // The system's error number of the last failed read, for readers that
  // pass failures on as numbers.
  int last_error_number() const { return last_error_number_; }

 private:
  explicit ArchiveFile(int fd);
  int fd_;
  std::vector<char> ahead_;  // allocated by the first read that uses it
  std::uint64_t ahead_offset_ = 0;
  std::size_t ahead_size_ = 0;
  int last_error_number_ = 0;
};

}  // namespace wexen::install
