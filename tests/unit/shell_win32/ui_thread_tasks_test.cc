// windows.h before every other Windows header.
#include <windows.h>

#include "shell/win32/ui_thread_tasks.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace wexen::shell::win32 {
namespace {

// Dispatches the thread's messages until some work ends the loop.
void run_message_loop() {
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
}

std::unique_ptr<UiThreadTasks> make_tasks() {
  auto tasks = UiThreadTasks::create(GetModuleHandleW(nullptr));
  EXPECT_TRUE(tasks) << tasks.error();
  return tasks ? std::move(*tasks) : nullptr;
}

TEST(UiThreadTasks, WorkFromOtherThreadsRunsOnTheUiThreadInOrder) {
  auto tasks = make_tasks();
  ASSERT_NE(tasks, nullptr);
  // One message-only window carries the work.
  EXPECT_EQ(FindWindowExW(HWND_MESSAGE, nullptr, L"WexenStoreTasks", nullptr), tasks->window());
  const DWORD ui_thread = GetCurrentThreadId();
  std::vector<int> ran;
  std::vector<DWORD> threads;
  std::thread other([&] {
    for (int i = 0; i < 3; ++i) {
      tasks->run_on_ui_thread([&, i] {
        ran.push_back(i);
        threads.push_back(GetCurrentThreadId());
      });
    }
    tasks->run_on_ui_thread([] { PostQuitMessage(0); });
  });
  other.join();
  EXPECT_TRUE(ran.empty());  // nothing runs before the loop
  run_message_loop();
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(threads, (std::vector<DWORD>(3, ui_thread)));
}

TEST(UiThreadTasks, BackgroundWorkRunsOffTheUiThreadAndAnswersOnIt) {
  auto tasks = make_tasks();
  ASSERT_NE(tasks, nullptr);
  const DWORD ui_thread = GetCurrentThreadId();
  DWORD background = 0;
  DWORD answered = 0;
  tasks->run_in_background([&] {
    background = GetCurrentThreadId();
    tasks->run_on_ui_thread([&] {
      answered = GetCurrentThreadId();
      PostQuitMessage(0);
    });
  });
  run_message_loop();
  EXPECT_NE(background, ui_thread);
  EXPECT_EQ(answered, ui_thread);
}

TEST(UiThreadTasks, WorkQueuedWhenTheRunnerEndsIsDropped) {
  auto tasks = make_tasks();
  ASSERT_NE(tasks, nullptr);
  bool ran_after_end = false;
  bool ran_next = false;
  tasks->run_on_ui_thread([&] {
    // Work that ends the runner: what it queued before is not run.
    tasks.reset();
  });
  tasks->run_on_ui_thread([&] { ran_after_end = true; });
  auto next = make_tasks();
  ASSERT_NE(next, nullptr);
  next->run_on_ui_thread([&] {
    ran_next = true;
    PostQuitMessage(0);
  });
  run_message_loop();
  EXPECT_EQ(tasks, nullptr);
  EXPECT_FALSE(ran_after_end);
  EXPECT_TRUE(ran_next);
}

}  // namespace
}  // namespace wexen::shell::win32
