#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace wexen::test::install {

// The test archives are made by one Python script (make_archive.py) on every
// platform (under Wine it runs on the host), so that a request gives the same
// bytes on Linux and on Windows. A call fails the test when the script does.

// A file, folder or link of a tree to pack as Info-ZIP packs a folder.
struct TreeItem {
  std::string path;  // relative; ending in "/" makes a folder
  std::string data = {};
  unsigned mode = 0644;                            // permission bits of a file
  std::optional<std::string> link = std::nullopt;  // a symbolic link with this target
};

// Makes `archive` as `zip -q <options...> <archive> <members...>` makes it in
// a folder holding `items` (folders their paths imply included), with a
// folder's names taken in byte order and every time 2024-01-01. The options
// the tests use: -r, -0, -y, -e -P <password>, -Z <method>, -fz.
void zip_tree(const std::filesystem::path& archive, const std::vector<TreeItem>& items,
              const std::vector<std::string>& options = {"-r"},
              const std::vector<std::string>& members = {"."});

// An entry written exactly as given, for names and contents that zip itself
// would never produce.
struct RawEntry {
  std::string name;
  std::string data = {};
  bool deflate = false;
  std::optional<unsigned> unix_mode =
      std::nullopt;  // full st_mode (type and permissions), host Unix
};

// Writes `entries` in this order, then `macosx_padding` empty entries under
// "__MACOSX/" (to reach entry counts only zip64 can hold).
void zip_entries(const std::filesystem::path& archive, const std::vector<RawEntry>& entries,
                 std::uint64_t macosx_padding = 0);

// Rewrites the central directory of a small archive so that every entry's
// local header offset is given in a zip64 extra field, as an archive over
// 4 GiB gives it.
void move_offsets_to_zip64_fields(const std::filesystem::path& archive);

// Rewrites a small archive as one that is over 4 GiB long: the entries are
// copied to just past 4 GiB (the gap is a hole in the file, so no disk space
// is taken), the directory points at the copies through zip64 fields and
// zip64 end records. The file still starts with the original entries, which
// nothing points at any more.
void move_beyond_4gib(const std::filesystem::path& archive);

// Byte offsets of an entry of a small archive (classic end record).
struct EntryOffsets {
  std::uint64_t local_header;
  std::uint64_t data;
};
EntryOffsets entry_offsets(const std::filesystem::path& archive, const std::string& name);

// XORs the byte at `offset` of `file` with `mask`.
void flip_byte(const std::filesystem::path& file, std::uint64_t offset, unsigned char mask = 0x01);
void set_byte(const std::filesystem::path& file, std::uint64_t offset, unsigned char value);

void write_file(const std::filesystem::path& file, const std::string& data);

// Writes `value` little-endian in `bytes` bytes at `offset` of `file`.
void set_field(const std::filesystem::path& file, std::uint64_t offset, std::uint64_t value,
               int bytes);

// Where the directory record of the entry at `index` (in central-directory
// order) of a small archive (classic end record) starts, and where that
// record says the entry's local header is. Field offsets in a record: 20
// compressed size, 24 uncompressed size, 42 local header offset; in a local
// header: 18 compressed size, 22 uncompressed size.
struct RecordOffsets {
  std::uint64_t record;
  std::uint64_t local_header;
};
RecordOffsets record_offsets(const std::filesystem::path& archive, std::size_t index);

}  // namespace wexen::test::install
