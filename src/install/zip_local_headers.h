#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/result.h"
#include "install/archive_file.h"

namespace wexen::install {

// Where the central directory and each entry's record in it lie in the
// archive file, in bytes from the file's start.
struct ZipDirectoryLayout {
  struct Record {
    std::uint64_t offset = 0;
    std::uint32_t size = 0;  // the fixed part, name, extra field and comment
  };
  std::uint64_t offset = 0;     // of the central directory
  std::vector<Record> records;  // in central-directory order
};

// Where an entry's record says its local header is, and how many bytes of
// (compressed) data follow that header.
struct ZipEntryExtent {
  std::uint64_t local_header = 0;
  std::uint64_t compressed_size = 0;
};

struct ZipDirectory {
  ZipDirectoryLayout layout;
  std::vector<ZipEntryExtent> extents;  // in central-directory order
};

// Finds the central directory through the end records and walks its
// records, reading through a small window so that a huge directory costs
// only what is kept of each record. Fails in libzip's words, for the caller
// to present as an archive that cannot be opened: "invalid Zip archive: Not
// a zip archive" without end record, "unsupported Zip archive: Multi-disk zip
// archives not supported", "invalid Zip archive: Zip archive inconsistent"
// for records that are not where the end records say.
Result<ZipDirectory> read_zip_directory(ArchiveFile& file);

// The size pass: checks that every entry of the directory points at a local
// file header, as a reader must before it trusts an entry's data offset
// (libzip only looks at the local header's lengths when it opens an entry),
// that its data lies before the directory, and that no two entries share a
// byte of the archive. Fails with "invalid Zip archive: Invalid local file
// header" for the first entry whose header is missing, with "invalid Zip
// archive: Zip archive inconsistent" for the first entry whose data would run
// into the directory, and with kEntriesOverlap when two entries (or two
// records of one entry) overlap: such an archive declares far more data than
// it holds.
Status check_local_headers(ArchiveFile& file, const ZipDirectory& directory);

// The little-endian field of `bytes` bytes (at most 8) at `at`, as every
// number in a Zip archive's records is stored.
std::uint64_t zip_field(const unsigned char* at, int bytes);

// The fixed parts of a central directory record and of a local file header.
inline constexpr std::size_t kCentralRecordFixedSize = 46;
inline constexpr std::size_t kLocalHeaderFixedSize = 30;

// Where a central directory record (its fixed part `header` and its extra
// field `extra`) says the entry's local header is and how much data follows
// it, the zip64 extra field read where the classic fields overflow. Nothing
// when the record asks for a zip64 field it does not have.
std::optional<ZipEntryExtent> central_record_extent(
    std::span<const unsigned char, kCentralRecordFixedSize> header,
    std::span<const unsigned char> extra);

// Where the data of the entry whose local header (its fixed part `header`)
// lies at `local_header` begins; nothing when `header` is no local header.
std::optional<std::uint64_t> local_data_start(
    std::uint64_t local_header, std::span<const unsigned char, kLocalHeaderFixedSize> header);

inline constexpr const char* kEntriesOverlap =
    "invalid Zip archive: Zip archive inconsistent: entries overlap";

}  // namespace wexen::install
