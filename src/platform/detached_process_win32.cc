#include <windows.h>

#include <string>
#include <vector>

#include "platform/detached_process.h"
#include "platform/os_error.h"
#include "platform/path_text.h"
#include "platform/unique_handle_win32.h"
#include "platform/wide_text_win32.h"
#include "platform/windows_command_line.h"

namespace wexen::platform {
namespace {

// Opens `path` itself, not what a link or junction there points to, and
// holds it so that it can be neither renamed, deleted nor replaced while the
// handle is open (no FILE_SHARE_DELETE, no write sharing).
HANDLE open_pinned(const std::filesystem::path& path) {
  return CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES | SYNCHRONIZE, FILE_SHARE_READ, nullptr,
                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                     nullptr);
}

bool is_reparse_point(HANDLE handle) {
  FILE_ATTRIBUTE_TAG_INFO info{};
  return GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &info, sizeof info) &&
         (info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// "\\?\C:\x" -> "C:\x", "\\?\UNC\server\share" -> "\\server\share": the form
// a player reads and the other paths of the launcher have.
std::wstring without_long_path_prefix(std::wstring path) {
  if (path.starts_with(L"\\\\?\\UNC\\")) return L"\\" + path.substr(7);
  if (path.starts_with(L"\\\\?\\")) return path.substr(4);
  return path;
}

}  // namespace

Result<std::filesystem::path> final_path(const std::filesystem::path& path) {
  UniqueHandle file(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file.valid()) return fail(last_os_error_text());
  std::wstring buffer(MAX_PATH, L'\0');
  while (true) {
    const DWORD length =
        GetFinalPathNameByHandleW(file.get(), buffer.data(), static_cast<DWORD>(buffer.size()),
                                  FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) return fail(last_os_error_text());
    if (length < buffer.size()) {
      buffer.resize(length);
      break;
    }
    buffer.resize(length);
  }
  return std::filesystem::path(without_long_path_prefix(std::move(buffer)));
}

Status start_detached_resolved(const std::filesystem::path& program) {
  const std::filesystem::path name = program.filename();
  if (!program.is_absolute() || name.empty() || name == "." || name == "..") {
    return fail(os_error_text(ERROR_INVALID_PARAMETER));
  }
  // The folder and the program are pinned while the process starts: a link
  // or junction swapped in after the containment check is refused, and
  // neither can be swapped during the start.
  UniqueHandle folder(open_pinned(program.parent_path()));
  if (!folder.valid()) return fail(last_os_error_text());
  UniqueHandle file(open_pinned(program));
  if (!file.valid()) return fail(last_os_error_text());
  if (is_reparse_point(folder.get()) || is_reparse_point(file.get())) {
    return fail(os_error_text(ERROR_CANT_ACCESS_FILE));
  }

  const std::vector<std::string> args{utf8_from_path(program)};
  std::wstring command_line = wide_from_utf8(windows_command_line(args));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  // Null standard handles: the game gets no console and none of ours.
  startup.dwFlags = STARTF_USESTDHANDLES;
  PROCESS_INFORMATION process{};
  const std::wstring folder_text = program.parent_path().native();
  if (!CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, FALSE,
                      DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP | CREATE_UNICODE_ENVIRONMENT,
                      nullptr, folder_text.c_str(), &startup, &process)) {
    return fail(last_os_error_text());
  }
  // Nothing waits for a Windows process: closing the handles lets it go.
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return {};
}

}  // namespace wexen::platform
