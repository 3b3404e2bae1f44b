// Feeds arbitrary bytes to the archive readers as a file. Whenever the full
// handle opens the file and the local-header pass accepts it, a handle on a
// view that holds one entry's directory record must see that entry as the
// full handle does: the same facts, and the same bytes or the same failure.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "install/archive_file.h"
#include "install/zip_local_headers.h"
#include "install/zip_reader.h"

namespace {

// What reading an entry gives: its bytes (at most a few MiB, so that a
// small input claiming a huge entry stays quick) or the failure's message.
std::string read_entry(const wexen::install::ZipArchive& archive, std::uint64_t index) {
  auto stream = archive.open_entry(index);
  if (!stream) return "failed: " + stream.error();
  std::string bytes;
  std::vector<char> buffer(64 * 1024);
  while (bytes.size() < (4u << 20)) {
    const auto got = stream->read(buffer);
    if (!got) return "failed: " + got.error();
    if (*got == 0) break;
    bytes.append(buffer.data(), *got);
  }
  return "read: " + bytes;
}

std::string facts(const wexen::install::ZipArchive& archive, std::uint64_t index) {
  const auto info = archive.entry(index);
  if (!info) return "failed: " + info.error();
  return info->name + '\0' + std::to_string(info->size) + '\0' + std::to_string(info->method) +
         '\0' + std::to_string(info->encrypted) + '\0' + std::to_string(info->host_system) + '\0' +
         std::to_string(info->external_attributes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int fd = memfd_create("archive", MFD_CLOEXEC);
  if (fd < 0) return 0;
  if (write(fd, data, size) != static_cast<ssize_t>(size)) {
    close(fd);
    return 0;
  }
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  auto full = wexen::install::ZipArchive::open(path);
  auto file = wexen::install::ArchiveFile::open(path);
  if (full && file) {
    const std::uint64_t count = full->entry_count();
    const auto directory = wexen::install::read_zip_directory(*file);
    if (directory && directory->layout.records.size() == count &&
        wexen::install::check_local_headers(*file, *directory)) {
      for (std::uint64_t index = 0; index < count && index < 16; ++index) {
        const std::uint64_t indexes[] = {index};
        auto view = wexen::install::ZipArchive::open_subset(*file, directory->layout, indexes);
        if (!view) __builtin_trap();
        if (view->entry_count() != 1) __builtin_trap();
        if (facts(*view, 0) != facts(*full, index)) __builtin_trap();
        if (read_entry(*view, 0) != read_entry(*full, index)) __builtin_trap();
      }
    }
  }
  close(fd);
  return 0;
}
