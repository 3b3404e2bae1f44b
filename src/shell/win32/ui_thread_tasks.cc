// windows.h before every other Windows header.
#include <windows.h>

#include "shell/win32/ui_thread_tasks.h"

#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/os_error.h"

namespace wexen::shell::win32 {
namespace {

constexpr const wchar_t* kWindowClass = L"WexenStoreTasks";
// Work is queued: run what the queue holds.
constexpr UINT kRunQueued = WM_APP + 1;

}  // namespace

// Shared with the threads that queue work, which may outlive the runner.
struct UiThreadTasks::Queue {
  std::mutex mutex;
  std::deque<std::function<void()>> work;
  HWND window = nullptr;  // nullptr once the runner is gone

  // Runs the work queued now, one at a time: work may queue more (that runs
  // at its own message) and may end the runner.
  static void run_queued(const std::shared_ptr<Queue>& queue) {
    for (;;) {
      std::function<void()> next;
      {
        std::lock_guard lock(queue->mutex);
        if (queue->work.empty() || queue->window == nullptr) return;
        next = std::move(queue->work.front());
        queue->work.pop_front();
      }
      next();
    }
  }
};

namespace {

LRESULT CALLBACK task_window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kRunQueued) {
    auto* queue = reinterpret_cast<std::shared_ptr<UiThreadTasks::Queue>*>(
        GetWindowLongPtrW(window, GWLP_USERDATA));
    // A copy: the work may destroy the runner and its window.
    if (queue != nullptr) UiThreadTasks::Queue::run_queued(std::shared_ptr(*queue));
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

Result<std::unique_ptr<UiThreadTasks>> UiThreadTasks::create(HINSTANCE instance) {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = task_window_procedure;
  window_class.hInstance = instance;
  window_class.lpszClassName = kWindowClass;
  // Registered already by an earlier runner of this program: the same class.
  if (RegisterClassExW(&window_class) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    return fail(platform::last_os_error_text());
  }
  HWND window = CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                instance, nullptr);
  if (window == nullptr) return fail(platform::last_os_error_text());
  auto queue = std::make_shared<Queue>();
  queue->window = window;
  SetWindowLongPtrW(window, GWLP_USERDATA,
                    reinterpret_cast<LONG_PTR>(new std::shared_ptr<Queue>(queue)));
  return std::unique_ptr<UiThreadTasks>(new UiThreadTasks(std::move(queue)));
}

UiThreadTasks::~UiThreadTasks() {
  HWND window = nullptr;
  {
    std::lock_guard lock(queue_->mutex);
    window = queue_->window;
    queue_->window = nullptr;
    queue_->work.clear();
  }
  delete reinterpret_cast<std::shared_ptr<Queue>*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  SetWindowLongPtrW(window, GWLP_USERDATA, 0);
  DestroyWindow(window);
}

void UiThreadTasks::run_on_ui_thread(std::function<void()> work) {
  std::lock_guard lock(queue_->mutex);
  if (queue_->window == nullptr) return;
  queue_->work.push_back(std::move(work));
  PostMessageW(queue_->window, kRunQueued, 0, 0);
}

void UiThreadTasks::run_in_background(std::function<void()> work) {
  std::thread(std::move(work)).detach();
}

HWND UiThreadTasks::window() const {
  std::lock_guard lock(queue_->mutex);
  return queue_->window;
}

}  // namespace wexen::shell::win32
