#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <utility>

#include "app/task_runner.h"

namespace wexen::test::app {

// Holds the work that the code under test hands to the UI thread and to the
// background until the test runs it, so that a test decides what happens in
// between (a page that changes before an answer arrives). Work may be
// handed over from any thread; the test runs it on its own.
class QueuedTasks : public wexen::app::TaskRunner {
 public:
  void run_on_ui_thread(std::function<void()> work) override {
    std::lock_guard lock(mutex_);
    ui_.push_back(std::move(work));
  }
  void run_in_background(std::function<void()> work) override {
    std::lock_guard lock(mutex_);
    background_.push_back(std::move(work));
  }

  // Runs the queued background work, then the UI work, until both are empty.
  void run_all() {
    while (!idle()) {
      run_background();
      run_ui();
    }
  }
  void run_background() { drain(background_); }
  void run_ui() { drain(ui_); }

  bool idle() const {
    std::lock_guard lock(mutex_);
    return ui_.empty() && background_.empty();
  }

 private:
  void drain(std::deque<std::function<void()>>& queue) {
    for (;;) {
      std::function<void()> work;
      {
        std::lock_guard lock(mutex_);
        if (queue.empty()) return;
        work = std::move(queue.front());
        queue.pop_front();
      }
      work();
    }
  }

  mutable std::mutex mutex_;
  std::deque<std::function<void()>> ui_;
  std::deque<std::function<void()>> background_;
};

}  // namespace wexen::test::app
