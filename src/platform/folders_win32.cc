// windows.h before every other Windows header.
#include <windows.h>

#include <shlobj.h>

#include "platform/folders.h"
#include "platform/os_error.h"
#include "platform/path_text.h"

namespace wexen::platform {
namespace {

// The user's roaming application-data folder, which follows the user
// between the machines of a domain.
Result<std::filesystem::path> roaming_app_data() {
  wchar_t* folder = nullptr;
  const HRESULT result =
      SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DEFAULT, nullptr, &folder);
  if (FAILED(result)) {
    CoTaskMemFree(folder);
    return fail(os_error_text(static_cast<int>(HRESULT_CODE(result))));
  }
  std::filesystem::path path(folder);
  CoTaskMemFree(folder);
  return path;
}

}  // namespace

Result<std::filesystem::path> app_data_dir(std::string_view app_id) {
  auto base = roaming_app_data();
  if (!base) return base;
  return *base / path_from_utf8(app_id);
}

// Small settings sit beside the data: Windows has no separate folder for
// them.
Result<std::filesystem::path> app_config_dir(std::string_view app_id) {
  return app_data_dir(app_id);
}

std::filesystem::path temp_dir() {
  wchar_t buffer[MAX_PATH + 2];
  const DWORD length = GetTempPathW(MAX_PATH + 2, buffer);
  if (length == 0 || length > MAX_PATH + 1) return std::filesystem::path(L"C:\\Windows\\Temp");
  std::wstring folder(buffer, length);
  // GetTempPathW ends the folder with a separator; paths here never do.
  while (folder.size() > 3 && folder.back() == L'\\') folder.pop_back();
  return std::filesystem::path(folder);
}

}  // namespace wexen::platform
