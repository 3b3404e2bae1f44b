#pragma once

// windows.h before every other Windows header.
#include <windows.h>

#include <WebView2.h>

namespace wexen::shell::win32 {

// What a page may ask the web view for on its own, refused: permissions
// (camera, microphone, notifications, location, ...) and downloads of files.
// The launcher downloads games itself. UI thread only.
class PageRequestRefusal {
 public:
  // Registers on `view`; downloads through its ICoreWebView2_4 side.
  HRESULT attach(ICoreWebView2* view);

  HRESULT permission_requested(ICoreWebView2PermissionRequestedEventArgs* args);
  HRESULT download_starting(ICoreWebView2DownloadStartingEventArgs* args);
};

}  // namespace wexen::shell::win32
