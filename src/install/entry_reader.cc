#include "install/entry_reader.h"

#include <algorithm>
#include <array>
#include <vector>

namespace wexen::install {
namespace {

constexpr std::uint16_t kStored = 0;
constexpr std::uint16_t kDeflated = 8;

}  // namespace

Status EntryReader::open(const ZipArchive& handle, std::uint64_t handle_index, ArchiveFile& file,
                         const ZipDirectoryLayout::Record& record) {
  handle_ = &handle;
  handle_index_ = handle_index;
  delivered_ = 0;
  libzip_.reset();
  WEXEN_TRY(info, handle.entry(handle_index));
  // Refusals (encryption, other methods) are libzip's, in its words.
  const bool fast_method = info->method == kStored || info->method == kDeflated;
  if (path_ == InflatePath::zlib || info->encrypted || !fast_method) return open_through_libzip();
  const auto place = locate(file, record, *info);
  if (!place) return open_through_libzip();
  fast_.start(file, *place);
  return {};
}

std::optional<EntryDataPlace> EntryReader::locate(ArchiveFile& file,
                                                  const ZipDirectoryLayout::Record& record,
                                                  const ZipEntryInfo& info) const {
  EntryDataPlace place{.offset = 0,
                       .compressed_size = info.compressed_size,
                       .size = info.size,
                       .crc = info.crc,
                       .deflated = info.method == kDeflated};
  // An empty stored entry has no data to find: its records say it all.
  if (!place.deflated && place.size == 0 && place.compressed_size == 0) return place;
  // The record, read whole (names and extra fields are short), says where
  // the local header is; the local header says where its data begins.
  // Both were checked before extraction began; anything odd here is left
  // to libzip.
  std::vector<unsigned char> central(record.size);
  const auto got =
      file.read_uncached(record.offset, {reinterpret_cast<char*>(central.data()), central.size()});
  if (!got || *got != central.size() || central.size() < kCentralRecordFixedSize) {
    return std::nullopt;
  }
  const std::span<const unsigned char> bytes(central);
  const auto extra_at = kCentralRecordFixedSize + (bytes[28] | (bytes[29] << 8));
  const auto extra_size = static_cast<std::size_t>(bytes[30] | (bytes[31] << 8));
  if (extra_at + extra_size > bytes.size()) return std::nullopt;
  const auto extent = central_record_extent(bytes.first<kCentralRecordFixedSize>(),
                                            bytes.subspan(extra_at, extra_size));
  if (!extent || extent->compressed_size != info.compressed_size) return std::nullopt;
  std::array<unsigned char, kLocalHeaderFixedSize> local;
  const auto read =
      file.read(extent->local_header, {reinterpret_cast<char*>(local.data()), local.size()});
  if (!read || *read != local.size()) return std::nullopt;
  const auto start = local_data_start(extent->local_header, local);
  if (!start) return std::nullopt;
  place.offset = *start;
  return place;
}

Status EntryReader::open_through_libzip() {
  auto stream = handle_->open_entry(handle_index_);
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
