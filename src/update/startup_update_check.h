#pragma once

#include <chrono>
#include <memory>
#include <stop_token>

#include "base/event_sink.h"
#include "update/pending_update.h"
#include "update/update_http.h"
#include "update/updater_settings.h"

namespace wexen::update {

struct StartupCheckTiming {
  std::chrono::milliseconds first_delay = std::chrono::seconds(15);  // after start
  std::chrono::milliseconds interval = std::chrono::hours(24);       // between checks
};

// The background check: waits `first_delay`, checks, and emits
// "app-update-available" with the UpdateInfo when an update exists; then
// checks again every `interval`. Failed checks and checks without update are
// silent. Runs until `stop` is requested (in the launcher: until the
// process ends).
void startup_update_check(std::shared_ptr<PendingUpdateSlot> pending,
                          std::shared_ptr<EventSink> events, UpdaterSettings settings,
                          UpdateHttpOptions http = {}, StartupCheckTiming timing = {},
                          std::stop_token stop = {});

}  // namespace wexen::update
