#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include "base/result.h"

namespace wexen::install {

// Writes a download into its temporary file through large blocks, so that a
// stream of small network pieces becomes few large writes, and computes the
// SHA-256 of the same bytes while they are written: each block, once
// written, is hashed on a helper thread in order, straight from memory, so
// that neither the file is read again nor the network waits for the digest.
// Memory stays bounded: a few blocks at most, whatever the file's size.
class HashingFileWriter {
 public:
  static constexpr std::size_t kBlockBytes = 1 << 20;
  static constexpr std::size_t kMaxBlocks = 8;

  // Creates `path` as a new file, replacing whatever held the name (see
  // TempFileWriter::create), and starts the helper. Fails with the system's
  // error text.
  static Result<std::unique_ptr<HashingFileWriter>> create(const std::filesystem::path& path);

  // Stops the helper; an unfinished file stays as it is.
  ~HashingFileWriter();

  // Takes the bytes; full blocks go to the file at once.
  Status write(std::span<const char> bytes);
  // Writes out the block being filled, so that the file holds every byte
  // taken so far.
  Status flush();
  // The file's path.
  const std::filesystem::path& path() const;
  // Flushes, closes the file and returns the digest of everything written:
  // 64 lowercase hexadecimal digits.
  Result<std::string> finish();

 private:
  struct State;
  explicit HashingFileWriter(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace wexen::install
