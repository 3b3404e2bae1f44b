#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "install/archive_file.h"
#include "install/zip_local_headers.h"

namespace wexen::install {

// What an extraction worker reads of an entry's central directory record
// itself, so that an entry whose data the fast reader can serve needs no
// libzip handle at all: opening one parses every record of its batch and
// converts each one's time stamp through the C library's time zone code,
// which looks at the time zone file on every call.
struct CentralRecord {
  std::uint16_t flags = 0;  // general purpose bits; bit 0: encrypted
  std::uint16_t method = 0;
  std::uint32_t crc = 0;
  ZipEntryExtent extent;
  // The name as libzip gives it, when that is the stored bytes unchanged:
  // plain ASCII without NUL (libzip converts other names it takes for
  // CP437) and no Info-ZIP Unicode path field (libzip may take its name
  // from there). Nothing otherwise: the name is libzip's to give.
  std::optional<std::string_view> plain_name;
};

// Reads the fields of one record (its fixed part, name, extra field and
// comment, `record`); nothing when they do not hold together.
std::optional<CentralRecord> parse_central_record(std::span<const unsigned char> record);

// One worker's window on the central directory: records of neighbouring
// entries come from one read. A record handed out stays valid until the
// next call.
class CentralRecordWindow {
 public:
  Result<std::span<const unsigned char>> record(ArchiveFile& file,
                                                const ZipDirectoryLayout::Record& where);

 private:
  std::vector<unsigned char> bytes_;
  std::uint64_t start_ = 0;
  std::size_t filled_ = 0;
};

}  // namespace wexen::install
