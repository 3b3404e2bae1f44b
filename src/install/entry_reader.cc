#include "install/entry_reader.h"

#include <algorithm>
#include <array>

namespace wexen::install {
namespace {

constexpr std::uint16_t kStored = 0;
constexpr std::uint16_t kDeflated = 8;
constexpr std::uint16_t kEncrypted = 1;  // general purpose bit 0

}  // namespace

Status EntryReader::open(ArchiveFile& file, const std::optional<CentralRecord>& record,
                         std::uint64_t size, LibzipEntryOpener libzip) {
  open_libzip_ = std::move(libzip);
  delivered_ = 0;
  libzip_.reset();
  // Refusals (encryption, other methods) are libzip's, in its words.
  if (path_ == InflatePath::zlib || !record || (record->flags & kEncrypted) != 0 ||
      (record->method != kStored && record->method != kDeflated)) {
    return open_through_libzip();
  }
  const auto place = locate(file, *record, size);
  if (!place) return open_through_libzip();
  fast_.start(file, *place);
  return {};
}

std::optional<EntryDataPlace> EntryReader::locate(ArchiveFile& file, const CentralRecord& record,
                                                  std::uint64_t size) const {
  EntryDataPlace place{.offset = 0,
                       .compressed_size = record.extent.compressed_size,
                       .size = size,
                       .crc = record.crc,
                       .deflated = record.method == kDeflated};
  // An empty stored entry has no data to find: its record says it all.
  if (!place.deflated && place.size == 0 && place.compressed_size == 0) return place;
  // The local header says where the data begins. It was checked before
  // extraction began; anything odd here is left to libzip.
  std::array<unsigned char, kLocalHeaderFixedSize> local;
  const auto read =
      file.read(record.extent.local_header, {reinterpret_cast<char*>(local.data()), local.size()});
  if (!read || *read != local.size()) return std::nullopt;
  const auto start = local_data_start(record.extent.local_header, local);
  if (!start) return std::nullopt;
  place.offset = *start;
  return place;
}

Status EntryReader::open_through_libzip() {
  auto stream = open_libzip_();
  if (!stream) return fail(stream.error());
  libzip_.emplace(std::move(*stream));
  return {};
}

Result<std::size_t> EntryReader::read(std::span<char> buffer) {
  if (!libzip_) {
    if (const auto got = fast_.read(buffer)) {
      delivered_ += *got;
      return *got;
    }
    // Refused: libzip reads the entry from its start, passing over what
    // went out already, and has the last word on the rest.
    WEXEN_TRY_STATUS(open_through_libzip());
    for (std::uint64_t skipped = 0; skipped < delivered_;) {
      const auto take =
          static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), delivered_ - skipped));
      WEXEN_TRY(got, libzip_->read(buffer.first(take)));
      if (*got == 0) return fail(kEntrySizeMismatch);
      skipped += *got;
    }
  }
  return libzip_->read(buffer);
}

}  // namespace wexen::install
