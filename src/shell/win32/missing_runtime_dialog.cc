// windows.h before every other Windows header.
#include <windows.h>

#include "shell/win32/missing_runtime_dialog.h"

#include "platform/wide_text_win32.h"

namespace wexen::shell::win32 {
namespace {

// Microsoft's page for the Evergreen runtime's installers.
constexpr char kRuntimeDownloadPage[] = "https://developer.microsoft.com/microsoft-edge/webview2/";

}  // namespace

std::string missing_runtime_dialog_title(const Settings& settings) {
  return settings.product_name + ": WebView2 Runtime missing";
}

void show_missing_runtime_dialog(const Settings& settings) {
  const std::string text =
      settings.product_name +
      " shows the store in the Microsoft Edge WebView2 Runtime, which is not installed on this "
      "computer.\n\n"
      "Install the Evergreen WebView2 Runtime from Microsoft's download page:\n\n" +
      kRuntimeDownloadPage + "\n\nthen start " + settings.product_name + " again.";
  MessageBoxW(nullptr, platform::wide_from_utf8(text).c_str(),
              platform::wide_from_utf8(missing_runtime_dialog_title(settings)).c_str(),
              MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

}  // namespace wexen::shell::win32
