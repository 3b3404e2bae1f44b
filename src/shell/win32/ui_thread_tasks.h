#pragma once

// windows.h before every other Windows header.
#include <windows.h>

#include <functional>
#include <memory>

#include "app/task_runner.h"
#include "base/result.h"

namespace wexen::shell::win32 {

// The shell's task runner: work for the UI thread reaches it through one
// message-only window of that thread (PostMessageW), so that it runs between
// the window's own messages; background work runs on threads of its own.
// Made, and destroyed, on the UI thread; work still queued when it is
// destroyed is dropped.
class UiThreadTasks final : public app::TaskRunner {
 public:
  ~UiThreadTasks() override;
  UiThreadTasks(const UiThreadTasks&) = delete;
  UiThreadTasks& operator=(const UiThreadTasks&) = delete;

  // Makes the message-only window on the calling thread, which becomes the
  // UI thread. The failure is the system's text.
  static Result<std::unique_ptr<UiThreadTasks>> create(HINSTANCE instance);

  void run_on_ui_thread(std::function<void()> work) override;
  void run_in_background(std::function<void()> work) override;

  // The message-only window.
  HWND window() const;

  // The queued work, shared with its window.
  struct Queue;

 private:
  explicit UiThreadTasks(std::shared_ptr<Queue> queue) : queue_(std::move(queue)) {}

  std::shared_ptr<Queue> queue_;
};

}  // namespace wexen::shell::win32
