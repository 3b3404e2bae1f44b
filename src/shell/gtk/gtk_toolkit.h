#pragma once

#include "app/toolkit.h"
#include "shell/gtk/shell.h"

namespace wexen::shell {

// Start-up's toolkit steps on GTK and WebKitGTK.
class GtkToolkit : public app::Toolkit {
 public:
  void run_on_ui_thread(std::function<void()> work) override;
  void run_in_background(std::function<void()> work) override;
  Status start(app::Launcher& launcher, int& argc, char**& argv) override;
  app::OwnPagesServed own_pages_served() const override { return app::OwnPagesServed::app_scheme; }
  void set_window_icon() override;
  void run_event_loop(std::function<void()> when_ready) override;
  std::shared_ptr<EventSink> window_events() override;
  void prepare_main_window() override;
  Status build_main_window(const std::string& start_url) override;
  void focus_main_window() override;

 private:
  Shell shell_;
};

}  // namespace wexen::shell
