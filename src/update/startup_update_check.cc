#include "update/startup_update_check.h"

#include <condition_variable>
#include <mutex>

#include "update/update_check.h"

namespace wexen::update {
namespace {

// Sleeps for `delay` unless a stop is requested first; tells whether to go on.
bool wait_or_stop(std::chrono::milliseconds delay, const std::stop_token& stop) {
  std::mutex mutex;
  std::condition_variable_any wakeup;
  std::unique_lock lock(mutex);
  return !wakeup.wait_for(lock, stop, delay, [] { return false; }) && !stop.stop_requested();
}

}  // namespace

void startup_update_check(std::shared_ptr<PendingUpdateSlot> pending,
                          std::shared_ptr<EventSink> events, UpdaterSettings settings,
                          UpdateHttpOptions http, StartupCheckTiming timing, std::stop_token stop) {
  // Let the launcher settle before the first request.
  if (!wait_or_stop(timing.first_delay, stop)) return;
  while (true) {
    // Only an update is news; failures are never shown.
    if (auto info = check_for_update(*pending, settings, http); info && info->available) {
      // A sink that fails must not end the task (or the launcher with it).
      try {
        events->emit("app-update-available", to_json(*info).dump());
      } catch (...) {
      }
    }
    // Again a day later.
    if (!wait_or_stop(timing.interval, stop)) return;
  }
}

}  // namespace wexen::update
