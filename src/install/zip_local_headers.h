#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "base/result.h"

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

// Checks that every entry of the central directory points at a local file
// header, as a reader must before it trusts an entry's data offset. libzip
// only looks at the local header's lengths when it opens an entry, so the
// signature check is done here. Fails with "invalid Zip archive: Invalid
// local file header" for the first entry whose header is missing, and with
// "invalid Zip archive: Zip archive inconsistent" for the first entry whose
// data would run into the directory.
// `entry_count` is the number of entries libzip found; a central directory
// that disagrees reads as inconsistent. On success, tells where the
// directory's records are.
Result<ZipDirectoryLayout> check_local_headers(const std::filesystem::path& archive,
                                               std::uint64_t entry_count);

}  // namespace wexen::install
