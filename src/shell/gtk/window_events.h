#pragma once

#include "base/event_sink.h"
#include "shell/gtk/shell.h"

namespace wexen::shell {

// Emits the launcher's events ("install-progress", "app-update-available")
// to the page of the main window, from any thread, as the script that
// app::event_delivery_script makes.
class WindowEvents : public EventSink {
 public:
  explicit WindowEvents(Shell& shell) : shell_(shell) {}
  void emit(std::string_view event, const std::string& payload_json) override;

 private:
  Shell& shell_;
};

}  // namespace wexen::shell
