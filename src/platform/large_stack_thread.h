#pragma once

#include <cstddef>
#include <functional>

namespace wexen::platform {

// Runs `work` on a new thread with a stack of `stack_bytes` and waits for it
// to end. A main thread's stack differs between systems (1 MiB on Windows,
// usually 8 MiB on Linux); this one is the same everywhere. False when the
// thread could not be made (then `work` has not run).
bool run_on_large_stack(std::size_t stack_bytes, const std::function<void()>& work);

}  // namespace wexen::platform
