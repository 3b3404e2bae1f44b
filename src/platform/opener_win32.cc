#include "platform/opener.h"

// windows.h before every other Windows header.
#include <windows.h>

#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>

#include "platform/os_error.h"
#include "platform/path_text.h"
#include "platform/wide_text_win32.h"

namespace wexen::platform {
namespace {

// The shell's functions want COM on the calling thread; a thread that has
// it already keeps its own apartment.
class ComScope {
 public:
  ComScope()
      : initialized_(
            SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) {
  }
  ~ComScope() {
    if (initialized_) CoUninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;

 private:
  bool initialized_;
};

// The shell's "open" action on a target: the default browser for an
// address, Explorer for a folder.
Status shell_open(const std::wstring& target) {
  ComScope com;
  const auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, L"open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  if (result > 32) return {};
  const DWORD error = GetLastError();
  if (error != 0) return fail(os_error_text(static_cast<int>(error)));
  return fail("ShellExecuteW failed with code " + std::to_string(result));
}

}  // namespace

Status Opener::open_url(const std::string& url) {
  return shell_open(wide_from_utf8(url));
}

Status Opener::reveal(const std::filesystem::path& path) {
  {
    ComScope com;
    PIDLIST_ABSOLUTE item = nullptr;
    if (SUCCEEDED(SHParseDisplayName(path.c_str(), nullptr, &item, 0, nullptr))) {
      const HRESULT shown = SHOpenFolderAndSelectItems(item, 0, nullptr, 0);
      CoTaskMemFree(item);
      if (SUCCEEDED(shown)) return {};
    }
  }
  return shell_open(path.parent_path().native());
}

}  // namespace wexen::platform
