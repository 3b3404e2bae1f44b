#pragma once

#include "base/event_sink.h"

namespace wexen::shell {

struct App;

// Emits the launcher's events ("install-progress", "app-update-available")
// to the pages of the main window, from any thread. Each page's bridge
// passes an event on only to listeners that the grants allowed.
class WindowEvents : public EventSink {
 public:
  explicit WindowEvents(App& app) : app_(app) {}
  void emit(std::string_view event, const std::string& payload_json) override;

 private:
  App& app_;
};

}  // namespace wexen::shell
