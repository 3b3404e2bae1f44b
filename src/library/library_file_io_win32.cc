#include <windows.h>

#include "library/library_file_io.h"
#include "platform/file_handle_win32.h"
#include "platform/os_error.h"

namespace wexen::library {

Status write_file_synced(const std::filesystem::path& file, std::string_view bytes) {
  const HANDLE handle = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  auto fd = platform::descriptor_of(handle);
  if (!fd) return fail(fd.error());
  auto written = platform::write_all(*fd, bytes);
  if (written && !FlushFileBuffers(platform::handle_of(*fd))) {
    written = fail(platform::last_os_error_text());
  }
  auto closed = platform::close_descriptor(*fd);
  if (!written) return written;
  return closed;
}

// MOVEFILE_WRITE_THROUGH returns only once the move is on the disk.
Status replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return fail(platform::last_os_error_text());
  }
  return {};
}

// The move above was written through already.
void sync_folder(const std::filesystem::path&) {}

std::optional<std::string> read_whole_file(const std::filesystem::path& file) {
  const HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  std::string content;
  char buffer[64 * 1024];
  std::optional<std::string> result;
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(handle, buffer, sizeof buffer, &got, nullptr)) break;
    if (got == 0) {
      result = std::move(content);
      break;
    }
    content.append(buffer, got);
  }
  CloseHandle(handle);
  return result;
}

}  // namespace wexen::library
