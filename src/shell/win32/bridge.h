#pragma once

// windows.h before every other Windows header.
#include <windows.h>

#include <WebView2.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/page_call.h"
#include "app/task_runner.h"
#include "base/event_sink.h"

namespace wexen::shell::win32 {

// The shell's side of the bridge: calls arrive as the web view's messages
// from the top document (frames' messages are the frames' own events, which
// nothing here listens to), and each answer goes back as a message to the
// document that asked, if it is still shown. UI thread only.
class Bridge {
 public:
  // `calls` outlives the bridge and the web view's handlers.
  explicit Bridge(app::PageCalls& calls);

  // Registers on `view`: its messages and the start of each new document.
  HRESULT attach(ICoreWebView2* view);

  // One message. The caller's address is the web view's own record of the
  // document that posted it, never what the page says.
  HRESULT web_message_received(ICoreWebView2* view, ICoreWebView2WebMessageReceivedEventArgs* args);
  // The web view started showing a new document: answers still on their way
  // to earlier ones are dropped.
  void content_loading() { calls_.page_loaded(); }

 private:
  app::PageCalls& calls_;
};

// The events' way to the main window's pages: each event is posted to the
// page shown, on the UI thread, when that page listens to it. Whatever the
// web view is sent, any script of the page can read: there is no script
// world of the launcher's own to hold it back. Made before the web view
// exists; events before it, or after it has gone, are dropped.
class PageEventPoster final : public EventSink,
                              public std::enable_shared_from_this<PageEventPoster> {
 public:
  // Whether the page shown now listens to an event; asked on the UI thread.
  using PageListens = std::function<bool(std::string_view event)>;

  PageEventPoster(app::TaskRunner& tasks, PageListens page_listens)
      : tasks_(tasks), page_listens_(std::move(page_listens)) {}
  ~PageEventPoster() override;
  PageEventPoster(const PageEventPoster&) = delete;
  PageEventPoster& operator=(const PageEventPoster&) = delete;

  // The web view whose pages receive the events from now on (nullptr: none).
  // UI thread.
  void post_to(ICoreWebView2* view);

  void emit(std::string_view event, const std::string& payload_json) override;

 private:
  app::TaskRunner& tasks_;
  PageListens page_listens_;
  ICoreWebView2* view_ = nullptr;  // one reference held
};

}  // namespace wexen::shell::win32
