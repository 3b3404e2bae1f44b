#include "install/zip_reader.h"

#include <zip.h>

#include <utility>

#include "install/zip_subset_source.h"
#include "platform/os_error.h"

namespace wexen::install {
namespace {

constexpr const char* kPasswordRequired =
    "unsupported Zip archive: Password required to decrypt file";
constexpr const char* kMethodNotSupported =
    "unsupported Zip archive: Compression method not supported";

// zip_error_text in the form the shared opening takes.
std::string error_text(zip_error_t* error) {
  return zip_error_text(error);
}

}  // namespace

std::string zip_error_text(const zip_error* error) {
  const int code = zip_error_code_zip(error);
  switch (code) {
    case ZIP_ER_CRC:
      return "Invalid checksum";
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_ENCRNOTSUPP:
      return kPasswordRequired;
    case ZIP_ER_WRONGPASSWD:
      return "provided password is incorrect";
    case ZIP_ER_COMPNOTSUPP:
      return kMethodNotSupported;
    case ZIP_ER_NOENT:
      return "specified file not found in archive";
    default:
      break;
  }
  // A failed read or seek of the archive file is the system's failure.
  if (zip_error_system_type(error) == ZIP_ET_SYS) {
    const int system_code = zip_error_code_system(error);
    return system_code != 0 ? platform::os_error_text(system_code) : "i/o error";
  }
  // libzip's own text, with the zlib detail where it has one.
  zip_error_t copy;
  zip_error_init(&copy);
  zip_error_set(&copy, code, zip_error_code_system(error));
  std::string detail = zip_error_strerror(&copy);
  zip_error_fini(&copy);
  if (code == ZIP_ER_MULTIDISK || code == ZIP_ER_OPNOTSUPP) {
    return "unsupported Zip archive: " + detail;
  }
  return "invalid Zip archive: " + detail;
}

ZipEntryStream::ZipEntryStream(ZipEntryStream&& other) noexcept
    : file_(std::exchange(other.file_, nullptr)),
      declared_size_(other.declared_size_),
      delivered_(other.delivered_) {}

ZipEntryStream& ZipEntryStream::operator=(ZipEntryStream&& other) noexcept {
  std::swap(file_, other.file_);
  std::swap(declared_size_, other.declared_size_);
  std::swap(delivered_, other.delivered_);
  return *this;
}

ZipEntryStream::~ZipEntryStream() {
  if (file_) zip_fclose(file_);
}

Result<std::size_t> ZipEntryStream::read(std::span<char> buffer) {
  std::size_t filled = 0;
  // libzip may hand back less than asked for; keep reading so that every
  // write to disk is as large as the buffer allows.
  while (filled < buffer.size()) {
    const zip_int64_t got = zip_fread(file_, buffer.data() + filled, buffer.size() - filled);
    if (got < 0) {
      // libzip checks the size only once the data has ended, after the CRC;
      // it then reads "Zip archive inconsistent" alone.
      const zip_error_t* error = zip_file_get_error(file_);
      if (zip_error_code_zip(error) == ZIP_ER_INCONS && delivered_ + filled != declared_size_) {
        return fail(kEntrySizeMismatch);
      }
      return fail(zip_error_text(error));
    }
    if (got == 0) {
      if (delivered_ + filled != declared_size_) return fail(kEntrySizeMismatch);
      break;
    }
    filled += static_cast<std::size_t>(got);
    // More than declared: nothing of this piece leaves the reader.
    if (delivered_ + filled > declared_size_) return fail(kEntrySizeMismatch);
  }
  delivered_ += filled;
  return filled;
}

Result<ZipArchive> ZipArchive::open(const std::filesystem::path& path) {
  WEXEN_TRY(opened, platform::open_zip_file(path, 0, error_text));
  return ZipArchive(std::move(*opened));
}

Result<ZipArchive> ZipArchive::open_subset(ArchiveFile& file, const ZipDirectoryLayout& layout,
                                           std::span<const std::uint64_t> indexes) {
  WEXEN_TRY(source, make_subset_source(file, layout, indexes));
  // The subset view is freed when the archive cannot be opened.
  WEXEN_TRY(opened, platform::open_zip(*source, 0, error_text));
  return ZipArchive(std::move(*opened));
}

std::uint64_t ZipArchive::entry_count() const {
  const zip_int64_t count = zip_get_num_entries(archive_.get(), 0);
  return count < 0 ? 0 : static_cast<std::uint64_t>(count);
}

Result<ZipEntryInfo> ZipArchive::entry(std::uint64_t index) const {
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(archive_.get(), index, 0, &stat) != 0) {
    return fail(zip_error_text(zip_get_error(archive_.get())));
  }
  ZipEntryInfo info;
  info.name = stat.name ? stat.name : "";
  info.size = stat.size;
  info.compressed_size = stat.comp_size;
  info.crc = stat.crc;
  info.method = static_cast<std::uint16_t>(stat.comp_method);
  info.encrypted = stat.encryption_method != ZIP_EM_NONE;
  if (zip_file_get_external_attributes(archive_.get(), index, 0, &info.host_system,
                                       &info.external_attributes) != 0) {
    return fail(zip_error_text(zip_get_error(archive_.get())));
  }
  return info;
}

Result<ZipEntryStream> ZipArchive::open_entry(std::uint64_t index) const {
  const auto info = entry(index);
  if (!info) return fail(info.error());
  if (info->encrypted) return fail(kPasswordRequired);
  if (info->method != ZIP_CM_STORE && info->method != ZIP_CM_DEFLATE) {
    return fail(kMethodNotSupported);
  }
  zip_file_t* file = zip_fopen_index(archive_.get(), index, 0);
  if (!file) return fail(zip_error_text(zip_get_error(archive_.get())));
  return ZipEntryStream(file, info->size);
}

}  // namespace wexen::install
