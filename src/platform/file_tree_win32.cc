// windows.h before every other Windows header.
#include <windows.h>

#include <winioctl.h>

#include <string>
#include <vector>

#include "platform/file_tree.h"
#include "platform/os_error.h"
#include "platform/wide_text_win32.h"

namespace wexen::platform {
namespace {

// The extended form of an absolute path ("\\?\C:\...", "\\?\UNC\server\..."):
// no length limit, and no name rewriting (a trailing dot or space stays part
// of the name), so that every tree an archive could lay out can be removed.
std::wstring extended(const std::filesystem::path& path) {
  std::wstring text = path.lexically_normal().make_preferred().native();
  while (text.size() > 3 && text.back() == L'\\') text.pop_back();
  if (text.starts_with(L"\\\\?\\")) return text;
  if (text.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + text.substr(2);
  if (path.is_absolute()) return L"\\\\?\\" + text;
  return text;
}

struct Entry {
  std::wstring path;  // extended form
  DWORD attributes = 0;
  std::uint64_t size = 0;
};

bool is_link(DWORD attributes) {
  return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}
// A folder to walk into: never a symbolic link or junction, which count as
// themselves.
bool is_real_folder(DWORD attributes) {
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && !is_link(attributes);
}

// The entries of one folder, read through one search handle that is closed
// before this returns.
Result<std::vector<Entry>> read_folder(const std::wstring& folder) {
  WIN32_FIND_DATAW data{};
  const std::wstring pattern = folder + L"\\*";
  HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                                   nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (search == INVALID_HANDLE_VALUE) return fail(last_os_error_text());
  std::vector<Entry> entries;
  do {
    const std::wstring_view name = data.cFileName;
    if (name == L"." || name == L"..") continue;
    entries.push_back({folder + L"\\" + data.cFileName, data.dwFileAttributes,
                       (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow});
  } while (FindNextFileW(search, &data));
  const DWORD error = GetLastError();
  FindClose(search);
  if (error != ERROR_NO_MORE_FILES) return fail(os_error_text(static_cast<int>(error)));
  return entries;
}

// Removes one file, link or junction (never what it points to), and one
// emptied folder. A read-only file is made writable first: Windows refuses
// to delete it otherwise, and games do ship such files.
Status remove_one(const std::wstring& path, DWORD attributes) {
  if (attributes & FILE_ATTRIBUTE_READONLY) {
    SetFileAttributesW(path.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
  }
  const BOOL removed = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? RemoveDirectoryW(path.c_str())
                                                               : DeleteFileW(path.c_str());
  if (!removed) return fail(last_os_error_text());
  return {};
}

// The length of a link's or junction's target text, as the player would
// read it (UTF-8 bytes of its print name).
Result<std::uint64_t> link_length(const std::wstring& path) {
  HANDLE link = CreateFileW(
      path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (link == INVALID_HANDLE_VALUE) return fail(last_os_error_text());
  std::vector<unsigned char> buffer(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
  DWORD got = 0;
  const BOOL read = DeviceIoControl(link, FSCTL_GET_REPARSE_POINT, nullptr, 0, buffer.data(),
                                    static_cast<DWORD>(buffer.size()), &got, nullptr);
  const DWORD error = GetLastError();
  CloseHandle(link);
  if (!read) return fail(os_error_text(static_cast<int>(error)));
  // The reparse data's fixed part: tag, length, reserved; then for links
  // and junctions the name offsets and lengths, then (links only) flags.
  const auto word = [&](std::size_t at) -> std::size_t {
    return at + 2 <= got ? buffer[at] | (buffer[at + 1] << 8) : 0;
  };
  const DWORD tag =
      buffer[0] | (buffer[1] << 8) | (buffer[2] << 16) | (static_cast<DWORD>(buffer[3]) << 24);
  std::size_t names_at = 0;
  if (tag == IO_REPARSE_TAG_SYMLINK) {
    names_at = 20;
  } else if (tag == IO_REPARSE_TAG_MOUNT_POINT) {
    names_at = 16;
  } else {
    return std::uint64_t{0};
  }
  const std::size_t print_offset = word(12);
  const std::size_t print_length = word(14);
  if (names_at + print_offset + print_length > got) return std::uint64_t{0};
  const std::wstring print_name(
      reinterpret_cast<const wchar_t*>(buffer.data() + names_at + print_offset),
      print_length / sizeof(wchar_t));
  return static_cast<std::uint64_t>(utf8_from_wide(print_name).size());
}

}  // namespace

Status remove_tree(const std::filesystem::path& path) {
  const std::wstring top = extended(path);
  const DWORD attributes = GetFileAttributesW(top.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return {};
    return fail(os_error_text(static_cast<int>(error)));
  }
  if (!is_real_folder(attributes)) return remove_one(top, attributes);
  // Depth first without recursion: a folder is listed, its files and links
  // removed and its subfolders taken next; once it holds nothing it goes.
  std::vector<Entry> pending{{top, attributes, 0}};
  while (!pending.empty()) {
    const Entry folder = pending.back();
    auto entries = read_folder(folder.path);
    if (!entries) return fail(entries.error());
    bool has_subfolders = false;
    for (const Entry& entry : *entries) {
      if (is_real_folder(entry.attributes)) {
        pending.push_back(entry);
        has_subfolders = true;
      } else if (auto removed = remove_one(entry.path, entry.attributes); !removed) {
        return removed;
      }
    }
    if (has_subfolders) continue;
    if (auto removed = remove_one(folder.path, folder.attributes); !removed) return removed;
    pending.pop_back();
  }
  return {};
}

Result<std::uint64_t> folder_size(const std::filesystem::path& path) {
  const std::wstring top = extended(path);
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(top.c_str(), GetFileExInfoStandard, &data)) {
    return fail(last_os_error_text());
  }
  if (is_link(data.dwFileAttributes)) return link_length(top);
  if (!is_real_folder(data.dwFileAttributes)) {
    return (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
  }
  std::uint64_t total = 0;
  std::vector<std::wstring> folders{top};
  while (!folders.empty()) {
    const std::wstring folder = std::move(folders.back());
    folders.pop_back();
    // What cannot be measured counts as nothing.
    auto entries = read_folder(folder);
    if (!entries) continue;
    for (const Entry& entry : *entries) {
      if (is_link(entry.attributes)) {
        total += link_length(entry.path).value_or(0);
      } else if (is_real_folder(entry.attributes)) {
        folders.push_back(entry.path);
      } else {
        total += entry.size;
      }
    }
  }
  return total;
}

}  // namespace wexen::platform
