#pragma once

// windows.h before every other Windows header.
#include <windows.h>

#include <memory>
#include <optional>
#include <string>

#include "app/navigation_gate.h"
#include "app/page_call.h"
#include "app/toolkit.h"
#include "shell/win32/bridge.h"
#include "shell/win32/main_window.h"
#include "shell/win32/placement_keeper.h"
#include "shell/win32/ui_thread_tasks.h"
#include "shell/win32/webview_host.h"

namespace wexen::shell::win32 {

// Start-up's toolkit steps on Win32 and WebView2. Lives until the process
// ends, as the launcher does.
class Win32Toolkit final : public app::Toolkit {
 public:
  // `show` is the start's own show command for the main window.
  Win32Toolkit(HINSTANCE instance, int show) : instance_(instance), show_(show) {}

  void run_on_ui_thread(std::function<void()> work) override;
  void run_in_background(std::function<void()> work) override;
  Status start(app::Launcher& launcher, int& argc, char**& argv) override;
  // Served from memory at http://wexen.localhost/: WebView2 takes no scheme
  // of the launcher's own.
  app::OwnPagesServed own_pages_served() const override {
    return app::OwnPagesServed::app_scheme_and_local_http;
  }
  void set_window_icon() override;
  void run_event_loop(std::function<void()> when_ready) override;
  std::shared_ptr<EventSink> window_events() override;
  void prepare_main_window() override;
  Status build_main_window(const std::string& start_url) override;
  void focus_main_window() override;

 private:
  void web_view_failed(const std::string& failure);

  HINSTANCE instance_;
  int show_;
  app::Launcher* launcher_ = nullptr;
  std::unique_ptr<UiThreadTasks> tasks_;
  std::unique_ptr<app::NavigationGate> gate_;
  std::unique_ptr<app::PageCalls> calls_;
  std::shared_ptr<PageEventPoster> events_;
  MainWindowHooks hooks_;
  HWND window_ = nullptr;
  // Why the window cannot be made, once known.
  std::optional<std::string> window_failure_;
  bool built_ = false;
  std::unique_ptr<WebViewHost> web_view_;
  std::unique_ptr<PlacementKeeper> placements_;
};

}  // namespace wexen::shell::win32
