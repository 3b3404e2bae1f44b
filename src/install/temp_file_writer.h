#pragma once

#include <filesystem>
#include <span>
#include <string_view>

#include "base/result.h"

namespace wexen::install {

// A download's temporary file, open for writing. Failures carry the
// system's error text.
class TempFileWriter {
 public:
  // Creates a new file in `folder` named `stem`, six random characters and
  // `extension`, readable and writable by its owner only. The name is never
  // one that exists already, so two downloads never share a file and nothing
  // placed under a name beforehand (a link) is ever written through.
  static Result<TempFileWriter> create_unique(const std::filesystem::path& folder,
                                              std::string_view stem, std::string_view extension);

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
