// windows.h before every other Windows header.
#include <windows.h>

#include <bcrypt.h>
#include <sddl.h>

#include <algorithm>
#include <string>
#include <utility>

#include "platform/file_handle_win32.h"
#include "platform/new_file.h"
#include "platform/os_error.h"
#include "platform/path_text.h"
#include "platform/user_sid_win32.h"

namespace wexen::platform {
namespace {

// An unguessable ending, so that nobody can prepare the folder before the
// launcher makes it.
std::wstring random_ending() {
  unsigned char random[12]{};
  BCryptGenRandom(nullptr, random, sizeof random, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
  static constexpr wchar_t kDigits[] = L"0123456789abcdef";
  std::wstring ending;
  for (unsigned char byte : random) {
    ending += kDigits[byte >> 4];
    ending += kDigits[byte & 0x0f];
  }
  return ending;
}

}  // namespace

Result<std::filesystem::path> make_private_folder(const std::filesystem::path& root,
                                                  std::string_view prefix) {
  // A protected access list of its own, inherited by what is made inside:
  // the user, and the system and administrators that Windows Installer runs
  // as; nothing inherited from `root`.
  const std::wstring sid = current_user_sid();
  if (sid.empty()) return fail(os_error_text(ERROR_NO_TOKEN));
  const std::wstring sddl = L"D:P(A;OICI;FA;;;" + sid + L")(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";
  SECURITY_ATTRIBUTES security{};
  security.nLength = sizeof security;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(
          sddl.c_str(), SDDL_REVISION_1, &security.lpSecurityDescriptor, nullptr)) {
    return fail(last_os_error_text());
  }
  // CreateDirectoryW fails when the name exists: the folder is always new.
  const std::filesystem::path folder = root / (path_from_utf8(prefix).native() + random_ending());
  const BOOL made = CreateDirectoryW(folder.c_str(), &security);
  const DWORD error = GetLastError();
  LocalFree(security.lpSecurityDescriptor);
  if (!made) return fail(os_error_text(static_cast<int>(error)));
  return folder;
}

Result<NewFileWriter> NewFileWriter::create(const std::filesystem::path& file) {
  // CREATE_NEW refuses any existing name, a link included; the file takes
  // the private folder's access list.
  const HANDLE handle = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return fail(last_os_error_text());
  return NewFileWriter(reinterpret_cast<std::intptr_t>(handle));
}

NewFileWriter::NewFileWriter(NewFileWriter&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)) {}

NewFileWriter::~NewFileWriter() {
  if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

Status NewFileWriter::write(std::span<const std::uint8_t> bytes) {
  return write_all(reinterpret_cast<HANDLE>(handle_),
                   {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
}

Status NewFileWriter::close() {
  const HANDLE handle = reinterpret_cast<HANDLE>(std::exchange(handle_, -1));
  if (!CloseHandle(handle)) return fail(last_os_error_text());
  return {};
}

}  // namespace wexen::platform
