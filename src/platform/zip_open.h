#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "base/result.h"

struct zip;
struct zip_error;
struct zip_source;

namespace wexen::platform {

// How a caller words libzip's failure to read an archive.
using ZipErrorText = std::string (*)(zip_error* error);

// One read-only libzip archive, with the stdio buffer its file is read
// through (when it was opened from a file), which must outlive it. Closing
// writes nothing back.
class OpenZip {
 public:
  OpenZip(OpenZip&&) noexcept = default;
  // Swaps, so that the archive this held is closed before its buffer goes.
  OpenZip& operator=(OpenZip&& other) noexcept {
    archive_.swap(other.archive_);
    read_buffer_.swap(other.read_buffer_);
    return *this;
  }

  zip* get() const { return archive_.get(); }

 private:
  OpenZip() = default;
  friend Result<OpenZip> open_zip(zip_source*, int, ZipErrorText);
  friend Result<OpenZip> open_zip_file(const std::filesystem::path&, int, ZipErrorText);
  struct Discard {
    void operator()(zip* archive) const;
  };
  std::unique_ptr<char[]> read_buffer_;
  std::unique_ptr<zip, Discard> archive_;  // declared last: goes before its buffer
};

// Opens an archive read-only from `source`, which it takes (freed on
// failure). `flags` are libzip's open flags besides ZIP_RDONLY (ZIP_CHECKCONS,
// say). Fails with `describe`'s text.
Result<OpenZip> open_zip(zip_source* source, int flags, ZipErrorText describe);

// Opens the archive file at `path` read-only, never inherited by programs
// the launcher starts. Fails with the system's text when the file cannot be
// opened, with `describe`'s text when libzip cannot read it as an archive.
Result<OpenZip> open_zip_file(const std::filesystem::path& path, int flags, ZipErrorText describe);

}  // namespace wexen::platform
