#include <windows.h>

#include <msi.h>
#include <msiquery.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/os_error.h"
#include "platform/wide_text_win32.h"
#include "update/windows_installer_version.h"

namespace wexen::update {
namespace {

// A handle of msi.dll, closed when it goes.
class MsiHandle {
 public:
  MsiHandle() = default;
  ~MsiHandle() {
    if (handle_ != 0) MsiCloseHandle(handle_);
  }
  MsiHandle(const MsiHandle&) = delete;
  MsiHandle& operator=(const MsiHandle&) = delete;
  MSIHANDLE* out() { return &handle_; }
  MSIHANDLE get() const { return handle_; }

 private:
  MSIHANDLE handle_ = 0;
};

std::string unreadable(UINT code) {
  return "The update package could not be read: " + platform::os_error_text(static_cast<int>(code));
}

constexpr std::string_view kNoVersion = "";

}  // namespace

Result<std::string> msi_product_version(const std::filesystem::path& file) {
  MsiHandle database;
  // Read-only: the package is held open without write sharing meanwhile.
  if (UINT code = MsiOpenDatabaseW(file.c_str(), MSIDBOPEN_READONLY, database.out());
      code != ERROR_SUCCESS) {
    return fail(unreadable(code));
  }
  MsiHandle view;
  if (UINT code = MsiDatabaseOpenViewW(
          database.get(), L"SELECT `Value` FROM `Property` WHERE `Property` = 'ProductVersion'",
          view.out());
      code != ERROR_SUCCESS) {
    return fail(unreadable(code));
  }
  if (UINT code = MsiViewExecute(view.get(), 0); code != ERROR_SUCCESS) {
    return fail(unreadable(code));
  }
  MsiHandle record;
  const UINT fetched = MsiViewFetch(view.get(), record.out());
  if (fetched == ERROR_NO_MORE_ITEMS) return std::string(kNoVersion);
  if (fetched != ERROR_SUCCESS) return fail(unreadable(fetched));
  DWORD length = 0;
  wchar_t empty[1] = {L'\0'};
  UINT code = MsiRecordGetStringW(record.get(), 1, empty, &length);
  if (code != ERROR_MORE_DATA && code != ERROR_SUCCESS) return fail(unreadable(code));
  std::wstring value(length + 1, L'\0');
  length = static_cast<DWORD>(value.size());
  code = MsiRecordGetStringW(record.get(), 1, value.data(), &length);
  if (code != ERROR_SUCCESS) return fail(unreadable(code));
  value.resize(length);
  return platform::utf8_from_wide(value);
}

Result<std::string> exe_product_version(const std::filesystem::path& file) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
  if (size == 0) {
    // An installer without a version resource carries no version at all.
    if (GetLastError() == ERROR_RESOURCE_TYPE_NOT_FOUND ||
        GetLastError() == ERROR_RESOURCE_DATA_NOT_FOUND) {
      return std::string(kNoVersion);
    }
    return fail("The update installer could not be read: " + platform::last_os_error_text());
  }
  std::vector<std::uint8_t> info(size);
  if (!GetFileVersionInfoW(file.c_str(), 0, size, info.data())) {
    return fail("The update installer could not be read: " + platform::last_os_error_text());
  }
  // The product version as text, in the first language the resource lists;
  // the fixed numeric part has no room for a pre-release or build part.
  struct Translation {
    WORD language;
    WORD code_page;
  };
  Translation* translations = nullptr;
  UINT translations_size = 0;
  if (!VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation",
                      reinterpret_cast<void**>(&translations), &translations_size) ||
      translations_size < sizeof(Translation)) {
    return std::string(kNoVersion);
  }
  wchar_t key[64];
  swprintf(key, 64, L"\\StringFileInfo\\%04x%04x\\ProductVersion", translations[0].language,
           translations[0].code_page);
  wchar_t* text = nullptr;
  UINT text_length = 0;
  if (!VerQueryValueW(info.data(), key, reinterpret_cast<void**>(&text), &text_length) ||
      text == nullptr) {
    return std::string(kNoVersion);
  }
  std::wstring value(text, text_length);
  while (!value.empty() && value.back() == L'\0') value.pop_back();
  return platform::utf8_from_wide(value);
}

}  // namespace wexen::update
