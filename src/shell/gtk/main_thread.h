#pragma once

#include <functional>

namespace wexen::shell {

// Queues `work` to run on the UI thread (the GTK main loop's thread). Safe
// to call from any thread; GTK and WebKit may only be touched from there.
void run_on_main_thread(std::function<void()> work);

// Runs `work` on a thread of its own, off the UI thread: the store probe and
// the command bodies. Nothing waits for it.
void run_in_background(std::function<void()> work);

}  // namespace wexen::shell
