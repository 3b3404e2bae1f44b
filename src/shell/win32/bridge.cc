// windows.h before every other Windows header.
#include <windows.h>

#include "shell/win32/bridge.h"

#include <optional>
#include <utility>

#include "app/web_messages.h"
#include "platform/wide_text_win32.h"
#include "shell/win32/event_handler.h"
#include "shell/win32/webview_text.h"

namespace wexen::shell::win32 {
namespace {

using MessageReceived = EventHandler<ICoreWebView2WebMessageReceivedEventHandler,
                                     IID_ICoreWebView2WebMessageReceivedEventHandler, ICoreWebView2,
                                     ICoreWebView2WebMessageReceivedEventArgs>;
using ContentLoading = EventHandler<ICoreWebView2ContentLoadingEventHandler,
                                    IID_ICoreWebView2ContentLoadingEventHandler, ICoreWebView2,
                                    ICoreWebView2ContentLoadingEventArgs>;

void post_message(ICoreWebView2* view, const std::string& message_json) {
  const std::wstring wide = platform::wide_from_utf8(message_json);
  // A page that cannot take it any more has nothing to be told.
  view->PostWebMessageAsJson(wide.c_str());
}

}  // namespace

Bridge::Bridge(app::PageCalls& calls) : calls_(calls) {}

HRESULT Bridge::attach(ICoreWebView2* view) {
  EventRegistrationToken token{};
  ICoreWebView2WebMessageReceivedEventHandler* messages = MessageReceived::make(
      [this](ICoreWebView2* sender, ICoreWebView2WebMessageReceivedEventArgs* args) {
        return web_message_received(sender, args);
      });
  HRESULT result = view->add_WebMessageReceived(messages, &token);
  messages->Release();
  if (FAILED(result)) return result;
  ICoreWebView2ContentLoadingEventHandler* loading =
      ContentLoading::make([this](ICoreWebView2*, ICoreWebView2ContentLoadingEventArgs*) {
        content_loading();
        return S_OK;
      });
  result = view->add_ContentLoading(loading, &token);
  loading->Release();
  return result;
}

HRESULT Bridge::web_message_received(ICoreWebView2* view,
                                     ICoreWebView2WebMessageReceivedEventArgs* args) {
  LPWSTR source = nullptr;
  LPWSTR message = nullptr;
  if (FAILED(args->get_Source(&source))) return S_OK;
  const std::string page_address = take_webview_text(source);
  if (FAILED(args->get_WebMessageAsJson(&message))) return S_OK;
  const std::optional<app::PostedCall> call = app::read_posted_call(take_webview_text(message));
  // A message with no id has no one to answer.
  if (!call) return S_OK;
  if (!call->command) {
    post_message(view, app::answer_message(call->id, app::invalid_call_reply()));
    return S_OK;
  }
  view->AddRef();
  calls_.call(page_address, calls_.page_load(), *call->command, call->args_text,
              [view, id = call->id](std::optional<std::string> reply) {
                // The document that asked is gone: its successor did not ask.
                if (reply) post_message(view, app::answer_message(id, *reply));
                view->Release();
              });
  return S_OK;
}

PageEventPoster::~PageEventPoster() {
  if (view_ != nullptr) view_->Release();
}

void PageEventPoster::post_to(ICoreWebView2* view) {
  if (view != nullptr) view->AddRef();
  if (view_ != nullptr) view_->Release();
  view_ = view;
}

void PageEventPoster::emit(std::string_view event, const std::string& payload_json) {
  tasks_.run_on_ui_thread([poster = weak_from_this(), name = std::string(event),
                           message = app::event_message(event, payload_json)] {
    const std::shared_ptr<PageEventPoster> alive = poster.lock();
    if (alive && alive->view_ != nullptr && alive->page_listens_(name)) {
      post_message(alive->view_, message);
    }
  });
}

}  // namespace wexen::shell::win32
