// windows.h before every other Windows header.
#include <windows.h>

#include <objbase.h>

#include "shell/win32/win32_toolkit.h"

#include <thread>
#include <utility>

#include "app/launcher.h"
#include "app/main_window_facts.h"
#include "app/startup.h"
#include "app/store_address.h"
#include "platform/os_error.h"
#include "shell/win32/page_script.h"
#include "shell/win32/webview2_runtime.h"

namespace wexen::shell::win32 {

void Win32Toolkit::run_on_ui_thread(std::function<void()> work) {
  if (tasks_ != nullptr) tasks_->run_on_ui_thread(std::move(work));
}

void Win32Toolkit::run_in_background(std::function<void()> work) {
  std::thread(std::move(work)).detach();
}

Status Win32Toolkit::start(app::Launcher& launcher, int&, char**&) {
  launcher_ = &launcher;
  // WebView2 runs its handlers in the UI thread's single-threaded apartment.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (FAILED(com)) return fail(platform::os_error_text(static_cast<int>(com)));
  auto tasks = UiThreadTasks::create(instance_);
  if (!tasks) return fail(tasks.error());
  tasks_ = std::move(*tasks);
  // WebView2 tells the player's own navigations itself, and has no script
  // world of the launcher's that could tell more.
  gate_ = std::make_unique<app::NavigationGate>(
      launcher.settings, app::allow_local(), own_pages_served(), app::PlayerGestures::engine_flag);
  calls_ = std::make_unique<app::PageCalls>(launcher.settings, own_pages_served(), *this,
                                            [&launcher] { return launcher.services(); });
  events_ = std::make_shared<PageEventPoster>(
      *this, [calls = calls_.get()](std::string_view event) { return calls->page_listens(event); });
  return {};
}

void Win32Toolkit::set_window_icon() {
  // The window class carries the product icon (main_window.cc).
}

void Win32Toolkit::run_event_loop(std::function<void()> when_ready) {
  run_on_ui_thread(std::move(when_ready));
  run_message_loop();
}

std::shared_ptr<EventSink> Win32Toolkit::window_events() {
  return events_;
}

void Win32Toolkit::prepare_main_window() {
  if (window_ != nullptr || window_failure_) return;
  hooks_.resized = [this] {
    if (web_view_ != nullptr) web_view_->fit_to_window();
  };
  hooks_.moved = [this] {
    if (web_view_ != nullptr) web_view_->window_moved();
    if (placements_ != nullptr) placements_->changed();
  };
  hooks_.focused = [this] {
    if (web_view_ != nullptr) web_view_->focus();
  };
  hooks_.closing = [this] {
    if (placements_ != nullptr) placements_->closing();
  };
  hooks_.timer = [this](UINT_PTR timer) {
    if (timer == PlacementKeeper::kSaveTimer && placements_ != nullptr) placements_->save_due();
  };
  // The window comes first: WebView2 makes its view inside one. It is shown
  // once built.
  auto window = create_main_window(instance_, launcher_->manifest.product_name, &hooks_);
  if (!window) {
    window_failure_ = window.error();
    return;
  }
  window_ = *window;
  // The web view's own data (cookies, storage, caches) lives with the
  // launcher's, never beside the program, where a player cannot write.
  if (launcher_->shared == nullptr) {
    window_failure_ = "the launcher has no data folder for the web view";
    return;
  }
  const std::filesystem::path user_data = launcher_->shared->data_dir / "webview";
  WebViewHost::Parts parts;
  parts.settings = launcher_->settings;
  parts.security_policy = launcher_->manifest.security_policy;
  parts.gate = gate_.get();
  parts.calls = calls_.get();
  parts.opener = [this](const std::string& outside) {
    // The desktop's answer is not awaited and its failure changes nothing:
    // the window stays where it is either way.
    if (launcher_->opener) (void)launcher_->opener->open_url(outside);
  };
  parts.page_script = page_script();
  parts.ready = [this](ICoreWebView2* view) { events_->post_to(view); };
  parts.failed = [this](const std::string& failure) { web_view_failed(failure); };
  web_view_ = std::make_unique<WebViewHost>(window_, std::move(parts));
  web_view_->start([&user_data](ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* h) {
    return make_webview2_environment(user_data, h);
  });
}

Status Win32Toolkit::build_main_window(const std::string& start_url) {
  if (built_) {
    return fail(std::string(app::kMainWindowExists));
  }
  prepare_main_window();
  if (window_failure_) return fail(*window_failure_);
  built_ = true;
  gate_->window_built();
  // The saved placement is applied before the window is first shown.
  int show = show_;
  if (!launcher_->placements_file.empty()) {
    placements_ = std::make_unique<PlacementKeeper>(launcher_->placements_file);
    show = placements_->manage(window_, std::string(app::kMainWindow.label), show_);
  }
  ShowWindow(window_, show);
  web_view_->navigate(start_url);
  return {};
}

void Win32Toolkit::focus_main_window() {
  if (!built_ || window_ == nullptr) return;
  if (IsIconic(window_)) ShowWindow(window_, SW_RESTORE);
  ShowWindow(window_, SW_SHOW);
  SetForegroundWindow(window_);
}

void Win32Toolkit::web_view_failed(const std::string& failure) {
  events_->post_to(nullptr);
  // Before the window is built, building it reports the failure; after,
  // it is reported here and the window goes: there is nothing to show in it.
  window_failure_ = failure;
  if (!built_) return;
  ShowWindow(window_, SW_HIDE);
  app::report_window_failure(failure);
}

}  // namespace wexen::shell::win32
