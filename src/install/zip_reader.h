#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include "base/result.h"
#include "install/archive_file.h"
#include "install/zip_local_headers.h"
#include "platform/zip_open.h"

struct zip_file;
struct zip_error;

namespace wexen::install {

// What the extraction needs to know of one archive entry, read from the
// central directory.
struct ZipEntryInfo {
  std::string name;        // as stored; CP437 names are converted to UTF-8
  std::uint64_t size = 0;  // uncompressed, bytes
  std::uint64_t compressed_size = 0;
  std::uint32_t crc = 0;  // CRC-32 of the uncompressed data
  std::uint16_t method = 0;
  bool encrypted = false;
  std::uint8_t host_system = 0;           // 3 = Unix
  std::uint32_t external_attributes = 0;  // Unix mode in the upper 16 bits on Unix hosts
};

// The reader's error texts, as the player sees them: "Invalid checksum",
// "invalid Zip archive: ...", "unsupported Zip archive: ...", or the
// system's text for a failed read.
std::string zip_error_text(const zip_error* error);

// What an entry whose data does not have the size its record declares
// fails with, as libzip words the same fault.
inline constexpr const char* kEntrySizeMismatch =
    "invalid Zip archive: Zip archive inconsistent: file length in header doesn't match actual "
    "file length";

// Streams the data of one entry; the CRC-32 is checked when the end is reached.
// Data that runs past the size the entry declares fails with
// kEntrySizeMismatch before any of the excess is handed out, so that a small
// declared size can never unpack to more; data that ends short of it fails
// the same way at its end.
class ZipEntryStream {
 public:
  ZipEntryStream(ZipEntryStream&&) noexcept;
  ZipEntryStream& operator=(ZipEntryStream&&) noexcept;
  ~ZipEntryStream();

  // Fills as much of `buffer` as the entry still holds; 0 at the end.
  Result<std::size_t> read(std::span<char> buffer);

 private:
  friend class ZipArchive;
  ZipEntryStream(zip_file* file, std::uint64_t declared_size)
      : file_(file), declared_size_(declared_size) {}
  zip_file* file_;
  std::uint64_t declared_size_;
  std::uint64_t delivered_ = 0;
};

// One read-only handle on an archive. A handle is used by one thread at a
// time; parallel readers open their own.
class ZipArchive {
 public:
  // Fails with the reader's error text.
  static Result<ZipArchive> open(const std::filesystem::path& path);
  // A handle on the entries `indexes` of the archive whose directory is
  // `layout`, reading through `file` (which must outlive it): entry i of
  // the handle is entry indexes[i] of the archive. Only their records are
  // read, where opening the whole archive again would read every record.
  static Result<ZipArchive> open_subset(ArchiveFile& file, const ZipDirectoryLayout& layout,
                                        std::span<const std::uint64_t> indexes);

  std::uint64_t entry_count() const;
  Result<ZipEntryInfo> entry(std::uint64_t index) const;

  // Refuses encrypted entries and methods other than stored and deflate
  // before any data is read.
  Result<ZipEntryStream> open_entry(std::uint64_t index) const;

 private:
  explicit ZipArchive(platform::OpenZip archive) : archive_(std::move(archive)) {}
  platform::OpenZip archive_;
};

}  // namespace wexen::install
