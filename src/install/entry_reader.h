#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "base/result.h"
#include "install/archive_file.h"
#include "install/fast_entry_stream.h"
#include "install/inflate_path.h"
#include "install/zip_local_headers.h"
#include "install/zip_reader.h"

namespace wexen::install {

// Reads the data of one archive entry at a time for one extraction worker,
// as ZipEntryStream does (the same bytes, checks and error texts), through
// the fast reader when it can. An entry the fast reader refuses part-way is
// read again through libzip, which passes over what was already handed out
// and decides how the entry ends. Keeps the fast reader's buffers from entry
// to entry.
class EntryReader {
 public:
  explicit EntryReader(InflatePath path) : path_(path) {}

  // Opens entry `handle_index` of `handle`, whose central record in the
  // archive read through `file` is `record`. Fails as
  // ZipArchive::open_entry does.
  Status open(const ZipArchive& handle, std::uint64_t handle_index, ArchiveFile& file,
              const ZipDirectoryLayout::Record& record);

  // Fills as much of `buffer` as the entry still holds; 0 at the end.
  Result<std::size_t> read(std::span<char> buffer);

 private:
  Status open_through_libzip();
  std::optional<EntryDataPlace> locate(ArchiveFile& file, const ZipDirectoryLayout::Record& record,
                                       const ZipEntryInfo& info) const;

  InflatePath path_;
  FastEntryStream fast_;
  std::optional<ZipEntryStream> libzip_;
  const ZipArchive* handle_ = nullptr;
  std::uint64_t handle_index_ = 0;
  std::uint64_t delivered_ = 0;  // by the fast reader, for the entry being read
};

}  // namespace wexen::install
