#include <windows.h>

#include <utility>

#include "install/entry_file.h"
#include "platform/file_handle_win32.h"
#include "platform/os_error.h"

namespace wexen::install {
namespace {

HANDLE create_new(const std::filesystem::path& path) {
  // CREATE_NEW: the name is always a new file of our own; an existing name,
  // a link or junction included, is refused rather than followed.
  return CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                     nullptr);
}

}  // namespace

// Names are opened by their whole path here: the folder is only its path.
Result<EntryFolder> EntryFolder::open(const std::filesystem::path& path) {
  return EntryFolder(path, -1);
}

EntryFolder::~EntryFolder() = default;

// Windows keeps no execute bits: whether a file runs is its name's business.
Result<EntryFile> EntryFile::create(const EntryFolder&, const std::filesystem::path& path, unsigned,
                                    std::uint64_t) {
  HANDLE handle = create_new(path);
  if (handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS) {
    // An archive may list a name twice: the later entry replaces the file.
    // A folder is never replaced; a link is removed itself, not its target.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    const bool is_link =
        attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
    const bool is_folder =
        attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    if (is_folder && !is_link) return fail(platform::os_error_text(ERROR_ACCESS_DENIED));
    const BOOL removed = is_folder ? RemoveDirectoryW(path.c_str()) : DeleteFileW(path.c_str());
    if (!removed) return fail(platform::last_os_error_text());
    handle = create_new(path);
  }
  auto fd = platform::descriptor_of(handle);
  if (!fd) return fail(fd.error());
  return EntryFile(*fd, nullptr);
}

// Every file goes through the system's cache here.
class EntryFile::DirectWrites {};

EntryFile::EntryFile(int fd, std::unique_ptr<DirectWrites> direct)
    : fd_(fd), direct_(std::move(direct)) {}

EntryFile::EntryFile(EntryFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), direct_(std::move(other.direct_)) {}

EntryFile::~EntryFile() {
  if (fd_ >= 0) (void)platform::close_descriptor(fd_);
}

std::span<char> EntryFile::room() {
  return {};
}

Status EntryFile::commit(std::size_t) {
  return fail("The file has no buffer to commit to.");
}

Status EntryFile::write(std::span<const char> data) {
  return platform::write_all(fd_, data);
}

Status EntryFile::close() {
  return platform::close_descriptor(std::exchange(fd_, -1));
}

}  // namespace wexen::install
