#pragma once

#include <functional>

namespace wexen::app {

// The shell's two ways of running work, which decisions in this folder use
// without knowing the toolkit: its UI thread, where window work happens, and
// threads of their own for work that may take long.
class TaskRunner {
 public:
  virtual ~TaskRunner() = default;
  // Queues `work` for the UI thread. Safe from any thread.
  virtual void run_on_ui_thread(std::function<void()> work) = 0;
  // Runs `work` off the UI thread; nothing waits for it.
  virtual void run_in_background(std::function<void()> work) = 0;
};

}  // namespace wexen::app
