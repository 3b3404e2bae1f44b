#include "install/central_record.h"

#include <algorithm>

namespace wexen::install {
namespace {

// Directory bytes read at a time: a few hundred records of short names.
constexpr std::size_t kWindowBytes = 64 * 1024;
constexpr std::uint64_t kUnicodePathField = 0x7075;

bool has_field(std::span<const unsigned char> extra, std::uint64_t wanted) {
  for (std::size_t at = 0; at + 4 <= extra.size();) {
    if (zip_field(&extra[at], 2) == wanted) return true;
    at += 4 + zip_field(&extra[at + 2], 2);
  }
  return false;
}

bool is_plain_ascii(std::span<const unsigned char> name) {
  return std::all_of(name.begin(), name.end(), [](unsigned char c) { return c != 0 && c < 0x80; });
}

}  // namespace

std::optional<CentralRecord> parse_central_record(std::span<const unsigned char> record) {
  if (record.size() < kCentralRecordFixedSize) return std::nullopt;
  const unsigned char* header = record.data();
  const std::size_t name_size = zip_field(header + 28, 2);
  const std::size_t extra_size = zip_field(header + 30, 2);
  if (kCentralRecordFixedSize + name_size + extra_size > record.size()) return std::nullopt;
  const auto name = record.subspan(kCentralRecordFixedSize, name_size);
  const auto extra = record.subspan(kCentralRecordFixedSize + name_size, extra_size);
  const auto extent = central_record_extent(record.first<kCentralRecordFixedSize>(), extra);
  if (!extent) return std::nullopt;
  CentralRecord parsed;
  parsed.flags = static_cast<std::uint16_t>(zip_field(header + 8, 2));
  parsed.method = static_cast<std::uint16_t>(zip_field(header + 10, 2));
  parsed.crc = static_cast<std::uint32_t>(zip_field(header + 16, 4));
  parsed.extent = *extent;
  if (is_plain_ascii(name) && !has_field(extra, kUnicodePathField)) {
    parsed.plain_name = std::string_view(reinterpret_cast<const char*>(name.data()), name.size());
  }
  return parsed;
}

Result<std::span<const unsigned char>> CentralRecordWindow::record(
    ArchiveFile& file, const ZipDirectoryLayout::Record& where) {
  if (where.offset < start_ || where.offset + where.size > start_ + filled_) {
    bytes_.resize(std::max<std::size_t>(kWindowBytes, where.size));
    WEXEN_TRY(got, file.read_uncached(where.offset,
                                      {reinterpret_cast<char*>(bytes_.data()), bytes_.size()}));
    start_ = where.offset;
    filled_ = *got;
    if (filled_ < where.size) {
      filled_ = 0;
      return fail("invalid Zip archive: Zip archive inconsistent");
    }
  }
  return std::span<const unsigned char>(bytes_).subspan(
      static_cast<std::size_t>(where.offset - start_), where.size);
}

}  // namespace wexen::install
