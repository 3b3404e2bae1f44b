#include "install/zip_local_headers.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "install/archive_file.h"

namespace wexen::install {
namespace {

constexpr std::uint32_t kLocalHeader = 0x04034b50;
constexpr std::uint32_t kCentralHeader = 0x02014b50;
constexpr std::uint32_t kEndOfCentralDirectory = 0x06054b50;
constexpr std::uint32_t kZip64EndLocator = 0x07064b50;
constexpr std::uint32_t kZip64End = 0x06064b50;
constexpr std::size_t kEndRecordSize = 22;
constexpr std::size_t kMaxCommentSize = 0xFFFF;
constexpr std::size_t kCentralHeaderSize = kCentralRecordFixedSize;
constexpr std::size_t kLocalHeaderSize = kLocalHeaderFixedSize;

std::string inconsistent() {
  return "invalid Zip archive: Zip archive inconsistent";
}
std::string not_a_zip() {
  return "invalid Zip archive: Not a zip archive";
}
std::string multi_disk() {
  return "unsupported Zip archive: Multi-disk zip archives not supported";
}
std::string bad_local_header() {
  return "invalid Zip archive: Invalid local file header";
}

// A failed read counts as a short one: every caller reports either as a
// damaged archive.
std::size_t read_some(ArchiveFile& file, std::uint64_t offset, unsigned char* out,
                      std::size_t size) {
  return file.read_uncached(offset, {reinterpret_cast<char*>(out), size}).value_or(0);
}

// Reads exactly `size` bytes at `offset`.
bool read_at(ArchiveFile& file, std::uint64_t offset, unsigned char* out, std::size_t size) {
  return read_some(file, offset, out, size) == size;
}

// Reads the central directory front to back through a small window, so that
// an archive with a huge directory costs no more memory than one with a
// small one.
class SequentialReader {
 public:
  SequentialReader(ArchiveFile& file, std::uint64_t offset) : file_(file), offset_(offset) {}

  bool read(unsigned char* out, std::size_t size) {
    while (size > 0) {
      if (position_ == filled_) {
        // Fill as much as the file holds; a short read near the end is fine.
        const std::size_t got = read_some(file_, offset_, window_.data(), window_.size());
        if (got == 0) return false;
        offset_ += got;
        filled_ = got;
        position_ = 0;
      }
      const std::size_t take = std::min(size, filled_ - position_);
      std::memcpy(out, window_.data() + position_, take);
      position_ += take;
      out += take;
      size -= take;
    }
    return true;
  }

  // The file offset of the next byte `read` gives.
  std::uint64_t position() const { return offset_ - filled_ + position_; }

  bool skip(std::size_t size) {
    std::array<unsigned char, 256> sink;
    while (size > 0) {
      const std::size_t take = std::min(size, sink.size());
      if (!read(sink.data(), take)) return false;
      size -= take;
    }
    return true;
  }

 private:
  ArchiveFile& file_;
  std::uint64_t offset_;
  std::array<unsigned char, 64 * 1024> window_{};
  std::size_t filled_ = 0;
  std::size_t position_ = 0;
};

struct CentralDirectory {
  std::uint64_t offset;
  std::uint64_t entries;
};

// Finds the end-of-central-directory record (and its zip64 form when the
// classic fields overflow) in the archive's tail.
Result<CentralDirectory> locate_central_directory(ArchiveFile& file) {
  const std::uint64_t size = file.size();
  if (size < kEndRecordSize) return fail(not_a_zip());
  const std::size_t tail_size =
      static_cast<std::size_t>(std::min<std::uint64_t>(size, kEndRecordSize + kMaxCommentSize));
  std::vector<unsigned char> tail(tail_size);
  const std::uint64_t tail_offset = size - tail_size;
  if (!read_at(file, tail_offset, tail.data(), tail_size)) return fail(inconsistent());
  // The last record whose comment runs exactly to the end of the file.
  std::optional<std::size_t> end_at;
  for (std::size_t at = tail_size - kEndRecordSize + 1; at-- > 0;) {
    if (zip_field(&tail[at], 4) != kEndOfCentralDirectory) continue;
    if (at + kEndRecordSize + zip_field(&tail[at + 20], 2) == tail_size) {
      end_at = at;
      break;
    }
    if (!end_at) end_at = at;
  }
  if (!end_at) return fail(not_a_zip());
  const unsigned char* end = &tail[*end_at];
  // This disk and the directory's first disk.
  if (zip_field(end + 4, 2) != 0 || zip_field(end + 6, 2) != 0) return fail(multi_disk());
  if (zip_field(end + 8, 2) != zip_field(end + 10, 2)) return fail(inconsistent());
  CentralDirectory directory{zip_field(end + 16, 4), zip_field(end + 10, 2)};
  // A zip64 locator sits right before the classic record.
  const std::uint64_t end_offset = tail_offset + *end_at;
  if (end_offset >= 20) {
    std::array<unsigned char, 20> locator;
    if (read_at(file, end_offset - 20, locator.data(), locator.size()) &&
        zip_field(locator.data(), 4) == kZip64EndLocator) {
      std::array<unsigned char, 56> record;
      if (!read_at(file, zip_field(&locator[8], 8), record.data(), record.size()) ||
          zip_field(record.data(), 4) != kZip64End) {
        return fail(inconsistent());
      }
      directory = {zip_field(&record[48], 8), zip_field(&record[32], 8)};
    }
  }
  return directory;
}

}  // namespace

std::uint64_t zip_field(const unsigned char* at, int bytes) {
  std::uint64_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | at[i];
  return value;
}

std::optional<ZipEntryExtent> central_record_extent(
    std::span<const unsigned char, kCentralRecordFixedSize> header,
    std::span<const unsigned char> extra) {
  std::uint64_t offset = zip_field(&header[42], 4);
  std::uint64_t compressed_size = zip_field(&header[20], 4);
  if (offset == 0xFFFFFFFF || compressed_size == 0xFFFFFFFF) {
    // The zip64 extra field holds, in this order, only the values whose
    // classic field overflowed: uncompressed size, compressed size, offset.
    bool found = false;
    for (std::size_t at = 0; at + 4 <= extra.size();) {
      const std::uint64_t id = zip_field(&extra[at], 2);
      const std::size_t length = zip_field(&extra[at + 2], 2);
      if (at + 4 + length > extra.size()) break;
      if (id == 0x0001) {
        std::size_t next = at + 4;
        const std::size_t end = at + 4 + length;
        if (zip_field(&header[24], 4) == 0xFFFFFFFF) next += 8;
        if (compressed_size == 0xFFFFFFFF) {
          if (next + 8 > end) return std::nullopt;
          compressed_size = zip_field(&extra[next], 8);
          next += 8;
        }
        if (offset == 0xFFFFFFFF) {
          if (next + 8 > end) return std::nullopt;
          offset = zip_field(&extra[next], 8);
        }
        found = true;
        break;
      }
      at += 4 + length;
    }
    if (!found) return std::nullopt;
  }
  return ZipEntryExtent{offset, compressed_size};
}

std::optional<std::uint64_t> local_data_start(
    std::uint64_t local_header, std::span<const unsigned char, kLocalHeaderFixedSize> header) {
  if (zip_field(header.data(), 4) != kLocalHeader) return std::nullopt;
  const std::uint64_t start =
      local_header + kLocalHeaderSize + zip_field(&header[26], 2) + zip_field(&header[28], 2);
  if (start < local_header) return std::nullopt;
  return start;
}

Result<ZipDirectory> read_zip_directory(ArchiveFile& file) {
  WEXEN_TRY(directory, locate_central_directory(file));
  const std::uint64_t file_size = file.size();
  if (directory->offset > file_size) return fail(inconsistent());
  // The end records may claim any count; no more records than the bytes
  // after the directory's start could hold are made room for.
  const std::uint64_t room = (file_size - directory->offset) / kCentralHeaderSize;
  if (directory->entries > room) return fail(inconsistent());
  SequentialReader reader(file, directory->offset);
  ZipDirectory result;
  result.layout.offset = directory->offset;
  result.layout.records.reserve(directory->entries);
  result.extents.reserve(directory->entries);
  std::vector<unsigned char> extra;
  for (std::uint64_t i = 0; i < directory->entries; ++i) {
    const std::uint64_t record_offset = reader.position();
    std::array<unsigned char, kCentralHeaderSize> header;
    if (!reader.read(header.data(), header.size()) ||
        zip_field(header.data(), 4) != kCentralHeader) {
      return fail(inconsistent());
    }
    const std::uint64_t name_size = zip_field(&header[28], 2);
    const std::uint64_t extra_size = zip_field(&header[30], 2);
    const std::uint64_t comment_size = zip_field(&header[32], 2);
    if (!reader.skip(name_size)) return fail(inconsistent());
    extra.resize(extra_size);
    if (!reader.read(extra.data(), extra.size()) || !reader.skip(comment_size)) {
      return fail(inconsistent());
    }
    const auto extent = central_record_extent(header, extra);
    if (!extent) return fail(inconsistent());
    result.layout.records.push_back(
        {record_offset, static_cast<std::uint32_t>(reader.position() - record_offset)});
    result.extents.push_back(*extent);
  }
  return result;
}

Status check_local_headers(ArchiveFile& file, const ZipDirectory& directory) {
  const std::uint64_t directory_offset = directory.layout.offset;
  // Each entry's bytes, from its local header to the end of its data.
  struct Span {
    std::uint64_t start;
    std::uint64_t end;
  };
  std::vector<Span> spans;
  spans.reserve(directory.extents.size());
  for (const ZipEntryExtent& extent : directory.extents) {
    const std::uint64_t offset = extent.local_header;
    // One read for the header's fixed part: its signature first, then the
    // lengths that say where the data starts. An entry's data lies before
    // the directory; readers that trust the directory (and each extraction
    // batch reads through a view of the archive that ends there) would
    // otherwise read records as data.
    std::array<unsigned char, kLocalHeaderSize> local;
    const std::size_t got = read_some(file, offset, local.data(), local.size());
    if (got < 4 || zip_field(local.data(), 4) != kLocalHeader) return fail(bad_local_header());
    if (got < local.size()) return fail(inconsistent());
    const std::uint64_t data_start =
        offset + kLocalHeaderSize + zip_field(&local[26], 2) + zip_field(&local[28], 2);
    if (data_start < offset || data_start > directory_offset ||
        extent.compressed_size > directory_offset - data_start) {
      return fail(inconsistent());
    }
    spans.push_back({offset, data_start + extent.compressed_size});
  }
  // Two records for one header, or one entry's data inside another's: the
  // same bytes would be unpacked more than once.
  std::sort(spans.begin(), spans.end(),
            [](const Span& a, const Span& b) { return a.start < b.start; });
  for (std::size_t i = 1; i < spans.size(); ++i) {
    if (spans[i].start < spans[i - 1].end) return fail(kEntriesOverlap);
  }
  return {};
}

}  // namespace wexen::install
