// windows.h before every other Windows header.
#include <windows.h>

#include <bcrypt.h>

#include <string>
#include <system_error>

#include "platform/file_handle_win32.h"
#include "platform/os_error.h"
#include "platform/path_text.h"
#include "update/installer_file.h"

namespace wexen::update {
namespace {

// An unguessable folder name, so that nobody can prepare the folder before
// the launcher makes it.
std::wstring random_folder_name() {
  unsigned char random[12]{};
  BCryptGenRandom(nullptr, random, sizeof random, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
  static constexpr wchar_t kDigits[] = L"0123456789abcdef";
  std::wstring name = L"wexen-update-";
  for (unsigned char byte : random) {
    name += kDigits[byte >> 4];
    name += kDigits[byte & 0x0f];
  }
  return name;
}

}  // namespace

Result<std::filesystem::path> write_installer_file(const std::filesystem::path& temp_root,
                                                   std::string_view file_name,
                                                   std::span<const std::uint8_t> bytes) {
  // The user's temporary folder is the user's own: a folder made in it
  // inherits an access list that other accounts are not on. CreateDirectoryW
  // fails when the name exists, so the folder is always a new one.
  const std::filesystem::path folder = temp_root / random_folder_name();
  if (!CreateDirectoryW(folder.c_str(), nullptr)) return fail(platform::last_os_error_text());

  // A half-written installer is of no use to anyone: remove the folder.
  auto discard = [&folder](const std::string& error) {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return fail(error);
  };

  const std::filesystem::path file = folder / platform::path_from_utf8(file_name);
  const HANDLE handle = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  auto fd = platform::descriptor_of(handle);
  if (!fd) return discard(fd.error());
  auto written = platform::write_all(
      *fd, std::span(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  auto closed = platform::close_descriptor(*fd);
  if (!written) return discard(written.error());
  if (!closed) return discard(closed.error());
  return file;
}

}  // namespace wexen::update
