#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace wexen::test {

// Polls until the condition holds or the deadline passes; tests wait for a
// state, never for a fixed time. Returns whether the condition held.
inline bool wait_until(const std::function<bool()>& condition,
                       std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace wexen::test
