#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "base/result.h"
#include "install/archive_file.h"
#include "install/central_record.h"
#include "install/fast_entry_stream.h"
#include "install/inflate_path.h"
#include "install/zip_local_headers.h"
#include "install/zip_reader.h"

namespace wexen::install {

// Opens the entry being read through libzip: for what the fast reader
// cannot serve, and for what it refuses.
using LibzipEntryOpener = std::function<Result<ZipEntryStream>()>;

// Reads the data of one archive entry at a time for one extraction worker,
// as ZipEntryStream does (the same bytes, checks and error texts), through
// the fast reader when it can. An entry the fast reader refuses part-way is
// read again through libzip, which passes over what was already handed out
// and decides how the entry ends. Keeps the fast reader's buffers from entry
// to entry.
class EntryReader {
 public:
  explicit EntryReader(InflatePath path) : path_(path) {}

  // Opens the entry whose central record, read through `file`, is `record`
  // (nothing: the record was not understood, libzip reads the entry) and
  // whose declared size is `size`, as libzip reads it. `libzip` must stay
  // callable until the entry has been read. Fails as ZipArchive::open_entry
  // does.
  Status open(ArchiveFile& file, const std::optional<CentralRecord>& record, std::uint64_t size,
              LibzipEntryOpener libzip);

  // Fills as much of `buffer` as the entry still holds; 0 at the end.
  Result<std::size_t> read(std::span<char> buffer);

 private:
  Status open_through_libzip();
  std::optional<EntryDataPlace> locate(ArchiveFile& file, const CentralRecord& record,
                                       std::uint64_t size) const;

  InflatePath path_;
  FastEntryStream fast_;
  std::optional<ZipEntryStream> libzip_;
  LibzipEntryOpener open_libzip_;
  std::uint64_t delivered_ = 0;  // by the fast reader, for the entry being read
};

}  // namespace wexen::install
