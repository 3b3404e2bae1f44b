#include "install/zip_subset_source.h"

#include <zip.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

namespace wexen::install {
namespace {

constexpr std::uint32_t kEndOfCentralDirectory = 0x06054b50;
constexpr std::uint32_t kZip64EndLocator = 0x07064b50;
constexpr std::uint32_t kZip64End = 0x06064b50;
constexpr std::uint64_t kZip64EndRemainder = 44;  // the zip64 end record after its size field
constexpr std::uint16_t kZip64Version = 45;

void put(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The end records for a directory of `count` records, `size` bytes, at
// `offset`: the classic one, preceded by the zip64 record and its locator
// when a classic field cannot hold a value.
void put_end_records(std::string& out, std::uint64_t offset, std::uint64_t size,
                     std::uint64_t count) {
  const bool zip64 = offset >= 0xFFFFFFFF || size >= 0xFFFFFFFF || count >= 0xFFFF;
  if (zip64) {
    const std::uint64_t record_at = offset + size;
    put(out, kZip64End, 4);
    put(out, kZip64EndRemainder, 8);
    put(out, kZip64Version, 2);  // made by
    put(out, kZip64Version, 2);  // needed to extract
    put(out, 0, 4);              // this disk
    put(out, 0, 4);              // the disk where the directory starts
    put(out, count, 8);          // records on this disk
    put(out, count, 8);          // records in all
    put(out, size, 8);
    put(out, offset, 8);
    put(out, kZip64EndLocator, 4);
    put(out, 0, 4);  // the disk of the zip64 end record
    put(out, record_at, 8);
    put(out, 1, 4);  // disks in all
  }
  put(out, kEndOfCentralDirectory, 4);
  put(out, 0, 2);
  put(out, 0, 2);
  put(out, std::min<std::uint64_t>(count, 0xFFFF), 2);
  put(out, std::min<std::uint64_t>(count, 0xFFFF), 2);
  put(out, std::min<std::uint64_t>(size, 0xFFFFFFFF), 4);
  put(out, std::min<std::uint64_t>(offset, 0xFFFFFFFF), 4);
  put(out, 0, 2);  // comment length
}

// The archive as the source shows it: the file's bytes before `prefix`,
// then `tail`.
struct SubsetView {
  SubsetView(ArchiveFile& file, std::uint64_t prefix, std::string tail)
      : file(&file), prefix(prefix), tail(std::move(tail)) {
    zip_error_init(&error);
  }
  ~SubsetView() { zip_error_fini(&error); }
  SubsetView(const SubsetView&) = delete;
  SubsetView& operator=(const SubsetView&) = delete;

  ArchiveFile* file;
  std::uint64_t prefix;
  std::string tail;
  std::uint64_t position = 0;
  zip_error_t error;

  std::uint64_t size() const { return prefix + tail.size(); }

  zip_int64_t read(char* out, std::uint64_t length) {
    length = std::min(length, size() - std::min(position, size()));
    std::uint64_t done = 0;
    if (position < prefix) {
      const std::size_t want = static_cast<std::size_t>(std::min(length, prefix - position));
      const auto got = file->read(position, {out, want});
      if (!got) {
        zip_error_set(&error, ZIP_ER_READ, file->last_error_number());
        return -1;
      }
      done = *got;
      // The file ended early (it shrank): the reader sees the end.
      if (done < want) length = done;
    }
    if (done < length) {
      const std::uint64_t from = position + done - prefix;
      std::memcpy(out + done, tail.data() + from, static_cast<std::size_t>(length - done));
      done = length;
    }
    position += done;
    return static_cast<zip_int64_t>(done);
  }
};

zip_int64_t subset_callback(void* state, void* data, zip_uint64_t length,
                            zip_source_cmd_t command) {
  auto* view = static_cast<SubsetView*>(state);
  switch (command) {
    case ZIP_SOURCE_OPEN:
      view->position = 0;
      return 0;
    case ZIP_SOURCE_READ:
      return view->read(static_cast<char*>(data), length);
    case ZIP_SOURCE_CLOSE:
      return 0;
    case ZIP_SOURCE_STAT: {
      auto* stat = static_cast<zip_stat_t*>(data);
      zip_stat_init(stat);
      stat->size = view->size();
      stat->valid |= ZIP_STAT_SIZE;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&view->error, data, length);
    case ZIP_SOURCE_FREE:
      delete view;
      return 0;
    case ZIP_SOURCE_SEEK: {
      const zip_int64_t to =
          zip_source_seek_compute_offset(view->position, view->size(), data, length, &view->error);
      if (to < 0) return -1;
      view->position = static_cast<std::uint64_t>(to);
      return 0;
    }
    case ZIP_SOURCE_TELL:
      return static_cast<zip_int64_t>(view->position);
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(
          ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR,
          ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_SUPPORTS, -1);
    default:
      zip_error_set(&view->error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

}  // namespace

Result<zip_source*> make_subset_source(ArchiveFile& file, const ZipDirectoryLayout& layout,
                                       std::span<const std::uint64_t> indexes) {
  const auto& records = layout.records;
  std::string tail;
  for (std::size_t i = 0; i < indexes.size();) {
    if (indexes[i] >= records.size()) return fail("specified file not found in archive");
    // Records that lie one after another in the directory (neighbouring
    // entries, as batches mostly are) come in one read.
    const std::uint64_t start = records[indexes[i]].offset;
    std::uint64_t end = start + records[indexes[i]].size;
    for (++i;
         i < indexes.size() && indexes[i] < records.size() && records[indexes[i]].offset == end;
         ++i) {
      end += records[indexes[i]].size;
    }
    const std::size_t at = tail.size();
    const auto size = static_cast<std::size_t>(end - start);
    tail.resize(at + size);
    const auto got = file.read_uncached(start, {tail.data() + at, size});
    if (!got) return fail(got.error());
    // The layout was read from this file a moment ago.
    if (*got != size) return fail("invalid Zip archive: Zip archive inconsistent");
  }
  put_end_records(tail, layout.offset, tail.size(), indexes.size());
  auto view = std::make_unique<SubsetView>(file, layout.offset, std::move(tail));
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_function_create(subset_callback, view.get(), &error);
  zip_error_fini(&error);
  if (!source) return fail("out of memory");
  view.release();  // the source owns it now and frees it on ZIP_SOURCE_FREE
  return source;
}

}  // namespace wexen::install
