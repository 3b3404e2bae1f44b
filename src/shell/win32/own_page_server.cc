// windows.h before every other Windows header.
#include <windows.h>

#include <shlwapi.h>

#include "shell/win32/own_page_server.h"

#include <utility>

#include "app/own_pages.h"
#include "platform/wide_text_win32.h"
#include "shell/win32/event_handler.h"
#include "shell/win32/webview_text.h"

namespace wexen::shell::win32 {
namespace {

using ResourceRequested = EventHandler<ICoreWebView2WebResourceRequestedEventHandler,
                                       IID_ICoreWebView2WebResourceRequestedEventHandler,
                                       ICoreWebView2, ICoreWebView2WebResourceRequestedEventArgs>;

// The headers as the environment takes them: one "Name: value" a line.
std::wstring header_lines(const app::OwnPageResponse& answer) {
  std::string lines;
  for (const auto& [name, value] : answer.headers) {
    if (!lines.empty()) lines += "\r\n";
    lines += name + ": " + value;
  }
  return platform::wide_from_utf8(lines);
}

}  // namespace

OwnPageServer::OwnPageServer(ICoreWebView2Environment* environment, Settings settings,
                             std::string security_policy)
    : environment_(environment),
      settings_(std::move(settings)),
      security_policy_(std::move(security_policy)) {
  environment_->AddRef();
}

OwnPageServer::~OwnPageServer() {
  environment_->Release();
}

HRESULT OwnPageServer::attach(ICoreWebView2* view) {
  const std::wstring pattern = platform::wide_from_utf8(app::local_http_pages_pattern(settings_));
  HRESULT result =
      view->AddWebResourceRequestedFilter(pattern.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
  if (FAILED(result)) return result;
  EventRegistrationToken token{};
  ICoreWebView2WebResourceRequestedEventHandler* handler = ResourceRequested::make(
      [this](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
        return web_resource_requested(args);
      });
  result = view->add_WebResourceRequested(handler, &token);
  handler->Release();
  return result;
}

HRESULT OwnPageServer::web_resource_requested(ICoreWebView2WebResourceRequestedEventArgs* args) {
  ICoreWebView2WebResourceRequest* request = nullptr;
  std::string address;
  if (SUCCEEDED(args->get_Request(&request)) && request != nullptr) {
    LPWSTR uri = nullptr;
    if (SUCCEEDED(request->get_Uri(&uri))) address = take_webview_text(uri);
    request->Release();
  }
  // An address that cannot be read is answered too (404): unanswered, it
  // would go to the network.
  const app::OwnPageResponse answer = app::own_page_response(address, settings_, security_policy_);
  IStream* content = SHCreateMemStream(reinterpret_cast<const BYTE*>(answer.body.data()),
                                       static_cast<UINT>(answer.body.size()));
  if (content == nullptr) return E_OUTOFMEMORY;
  const std::wstring reason = platform::wide_from_utf8(answer.reason);
  const std::wstring headers = header_lines(answer);
  ICoreWebView2WebResourceResponse* response = nullptr;
  HRESULT result = environment_->CreateWebResourceResponse(content, answer.status, reason.c_str(),
                                                           headers.c_str(), &response);
  content->Release();
  if (FAILED(result)) return result;
  result = args->put_Response(response);
  response->Release();
  return result;
}

}  // namespace wexen::shell::win32
