#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include "base/result.h"

namespace wexen::install {

// Writes a download into its temporary file and computes the SHA-256 of the
// same bytes. Each piece goes to the file at once, from the caller's own
// memory, as it arrives; a helper thread reads back what the file holds
// (from the page cache, just written) and hashes it in order. The caller's
// thread thus does no more than write the file, never copies a byte and
// never waits for the digest: a helper that falls behind (a busy machine)
// only has more to read later. Memory stays one read buffer, whatever the
// file's size.
class HashingFileWriter {
 public:
  static constexpr std::size_t kBlockBytes = 1 << 20;

  // Creates `path` as a new file, replacing whatever held the name (see
  // TempFileWriter::create), and starts the helper. Fails with the system's
  // error text.
  static Result<std::unique_ptr<HashingFileWriter>> create(const std::filesystem::path& path);

  // Stops the helper; an unfinished file stays as it is.
  ~HashingFileWriter();

  // Writes the bytes to the file.
  Status write(std::span<const char> bytes);
  // The file holds every byte taken so far once this returns (as it does
  // after every write; kept for callers that say when they rely on it).
  Status flush();
  // The file's path.
  const std::filesystem::path& path() const;
  // Waits for the helper, closes the file and returns the digest of
  // everything written: 64 lowercase hexadecimal digits.
  Result<std::string> finish();

 private:
  struct State;
  explicit HashingFileWriter(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace wexen::install
