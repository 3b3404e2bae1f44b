#pragma once

#include <cstdint>
#include <span>

#include "base/result.h"
#include "install/archive_file.h"
#include "install/zip_local_headers.h"

struct zip_source;

namespace wexen::install {

// A libzip source that shows the archive as it is up to its central
// directory, followed by a directory that holds only the records of the
// entries `indexes` (copied byte for byte) and the end records that point at
// it. Opening it reads those few records instead of the whole directory, so
// that every batch of an extraction can have a handle of its own at almost
// no cost. Reads go through `file`, which must outlive the source.
Result<zip_source*> make_subset_source(ArchiveFile& file, const ZipDirectoryLayout& layout,
                                       std::span<const std::uint64_t> indexes);

}  // namespace wexen::install
