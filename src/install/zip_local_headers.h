#pragma once

#include <cstdint>
#include <filesystem>

#include "base/result.h"

namespace wexen {

// Checks that every entry of the central directory points at a local file
// header, as a reader must before it trusts an entry's data offset. libzip
// only looks at the local header's lengths when it opens an entry, so the
// signature check is done here. Fails with "invalid Zip archive: Invalid
// local file header" for the first entry whose header is missing.
// `entry_count` is the number of entries libzip found; a central directory
// that disagrees reads as inconsistent.
Status check_local_headers(const std::filesystem::path& archive, std::uint64_t entry_count);

}  // namespace wexen
