#include "update/installer_package.h"

#include <zip.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/new_file.h"
#include "platform/os_error.h"
#include "platform/zip_open.h"

namespace wexen::update {
namespace {

// The signatures each format starts with:
// - an MSI package is a compound file, whose header starts with these
//   8 bytes (Microsoft's Compound File Binary format, [MS-CFB] 2.2);
// - an EXE starts with the "MZ" of its MS-DOS header;
// - a Debian package is an ar archive (https://manpages.debian.org/deb.5);
// - a ZIP archive starts with a local file header, signature 0x04034b50
//   (https://pkware.cachefly.net/webdocs/casestudies/APPNOTE.TXT, 4.3.7).
constexpr std::array<std::uint8_t, 8> kMsiMagic = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr std::string_view kExeMagic = "MZ";
constexpr std::string_view kDebMagic = "!<arch>\n";
constexpr std::string_view kZipMagic = "PK\x03\x04";
constexpr std::string_view kInvalidFormat = "invalid updater binary format";
constexpr std::string_view kNotReadBack = "The downloaded update could not be read back";

bool starts_with(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> prefix) {
  return bytes.size() >= prefix.size() && std::ranges::equal(bytes.first(prefix.size()), prefix);
}

bool starts_with(std::span<const std::uint8_t> bytes, std::string_view prefix) {
  return starts_with(
      bytes, std::span(reinterpret_cast<const std::uint8_t*>(prefix.data()), prefix.size()));
}

struct EntryCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using Entry = std::unique_ptr<zip_file_t, EntryCloser>;

std::string archive_error(zip_error_t* error) {
  return "The update archive could not be read: " + std::string(zip_error_strerror(error));
}

// Writes what `read` gives (a count of bytes, 0 at the end, negative on a
// failure it reports itself) into the new file `target`, and digests it.
template <typename Read>
Result<Digest> write_out(const std::filesystem::path& target, Read read) {
  WEXEN_TRY(writer, platform::NewFileWriter::create(target));
  DigestBuilder digest;
  std::vector<std::uint8_t> chunk(64 * 1024);
  while (true) {
    WEXEN_TRY(count, read(std::span(chunk)));
    if (*count == 0) break;
    const auto piece = std::span(chunk).first(*count);
    digest.add(piece);
    WEXEN_TRY_STATUS(writer->write(piece));
  }
  WEXEN_TRY_STATUS(writer->close());
  return digest.finish();
}

// Copies an entry out piece by piece; libzip checks its CRC-32 when the end
// is reached.
Result<Digest> copy_entry(zip_t* archive, zip_uint64_t index, const std::filesystem::path& target) {
  Entry entry(zip_fopen_index(archive, index, 0));
  if (!entry) return fail(archive_error(zip_get_error(archive)));
  return write_out(target, [&](std::span<std::uint8_t> chunk) -> Result<std::size_t> {
    const zip_int64_t count = zip_fread(entry.get(), chunk.data(), chunk.size());
    if (count < 0) return fail(archive_error(zip_file_get_error(entry.get())));
    return static_cast<std::size_t>(count);
  });
}

Result<Digest> copy_whole_file(const std::filesystem::path& source,
                               const std::filesystem::path& target) {
  std::ifstream in(source, std::ios::binary);
  if (!in) return fail(std::string(kNotReadBack));
  return write_out(target, [&](std::span<std::uint8_t> chunk) -> Result<std::size_t> {
    in.read(reinterpret_cast<char*>(chunk.data()), static_cast<std::streamsize>(chunk.size()));
    if (in.bad()) return fail(std::string(kNotReadBack));
    return static_cast<std::size_t>(in.gcount());
  });
}

// Only the first bytes are needed to tell whether an entry is an installer.
Result<std::optional<InstallerKind>> entry_kind(zip_t* archive, zip_uint64_t index) {
  Entry entry(zip_fopen_index(archive, index, 0));
  if (!entry) return fail(archive_error(zip_get_error(archive)));
  std::array<std::uint8_t, kMsiMagic.size()> head{};
  const zip_int64_t count = zip_fread(entry.get(), head.data(), head.size());
  if (count < 0) return fail(archive_error(zip_file_get_error(entry.get())));
  return installer_kind_of(std::span(head).first(static_cast<std::size_t>(count)));
}

Result<InstallerPackage> unpack_zip(const std::filesystem::path& source,
                                    const std::filesystem::path& folder) {
  WEXEN_TRY(opened, platform::open_zip_file(source, ZIP_CHECKCONS, archive_error));
  zip_t* archive = opened->get();

  const zip_int64_t count = zip_get_num_entries(archive, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    const char* name = zip_get_name(archive, index, 0);
    if (name == nullptr || std::string_view(name).ends_with('/')) continue;  // a folder
    WEXEN_TRY(kind, entry_kind(archive, index));
    if (!*kind) continue;
    const std::filesystem::path target = folder / installer_file_name(**kind);
    auto copied = copy_entry(archive, index, target);
    if (!copied) {
      std::error_code ignored;
      std::filesystem::remove(target, ignored);
      return fail(copied.error());
    }
    return InstallerPackage{**kind, target, *copied};
  }
  return fail(std::string(kInvalidFormat));
}

// The first bytes of the file, as many as tell an installer's kind.
Result<std::vector<std::uint8_t>> file_head(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<std::uint8_t> head(kMsiMagic.size());
  if (!in) return fail(std::string(kNotReadBack));
  in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
  if (in.bad()) return fail(std::string(kNotReadBack));
  head.resize(static_cast<std::size_t>(in.gcount()));
  return head;
}

}  // namespace

std::optional<InstallerKind> installer_kind_of(std::span<const std::uint8_t> bytes) {
  if (starts_with(bytes, kMsiMagic)) return InstallerKind::msi;
  if (starts_with(bytes, kExeMagic)) return InstallerKind::exe;
  if (starts_with(bytes, kDebMagic)) return InstallerKind::deb;
  return std::nullopt;
}

Result<std::filesystem::path> name_by_kind(const std::filesystem::path& download) {
  WEXEN_TRY(kind, installer_kind_of_file(download));
  if (!*kind) return download;
  const std::filesystem::path target = download.parent_path() / installer_file_name(**kind);
  std::error_code error;
  std::filesystem::rename(download, target, error);
  if (error) return fail(platform::os_error_text(error));
  return target;
}

Result<std::optional<InstallerKind>> installer_kind_of_file(const std::filesystem::path& file) {
  WEXEN_TRY(head, file_head(file));
  return installer_kind_of(*head);
}

Result<InstallerPackage> unpack_installer(const std::filesystem::path& source,
                                          const std::filesystem::path& folder) {
  WEXEN_TRY(head, file_head(source));
  if (auto kind = installer_kind_of(*head)) {
    const std::filesystem::path target = folder / installer_file_name(*kind);
    auto copied = copy_whole_file(source, target);
    if (!copied) {
      std::error_code ignored;
      std::filesystem::remove(target, ignored);
      return fail(copied.error());
    }
    return InstallerPackage{*kind, target, *copied};
  }
  if (starts_with(*head, kZipMagic)) return unpack_zip(source, folder);
  return fail(std::string(kInvalidFormat));
}

std::string_view installer_file_name(InstallerKind kind) {
  switch (kind) {
    case InstallerKind::msi:
      return "wexen-store-update.msi";
    case InstallerKind::exe:
      return "wexen-store-update.exe";
    case InstallerKind::deb:
      return "wexen-store-update.deb";
  }
  return "wexen-store-update";
}

}  // namespace wexen::update
