#pragma once

// windows.h before every other Windows header.
#include <windows.h>

#include <WebView2.h>

#include <string>

#include "base/settings.h"

namespace wexen::shell::win32 {

// Serves the launcher's own pages from memory at the local http address
// (http://wexen.localhost/): the web view asks for every request there, so
// none reaches the network, where any local program could answer. UI thread
// only.
class OwnPageServer {
 public:
  // `environment` makes the responses; one reference is held.
  OwnPageServer(ICoreWebView2Environment* environment, Settings settings,
                std::string security_policy);
  ~OwnPageServer();
  OwnPageServer(const OwnPageServer&) = delete;
  OwnPageServer& operator=(const OwnPageServer&) = delete;

  // Asks `view` for every request under the local address, of any kind.
  HRESULT attach(ICoreWebView2* view);

  // One request: answered with the page, or with 404 for any other address.
  HRESULT web_resource_requested(ICoreWebView2WebResourceRequestedEventArgs* args);

 private:
  ICoreWebView2Environment* environment_;
  Settings settings_;
  std::string security_policy_;
};

}  // namespace wexen::shell::win32
