#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/own_pages.h"
#include "app/task_runner.h"
#include "base/event_sink.h"
#include "base/result.h"

namespace wexen::app {

struct Launcher;

// The steps of start-up that only a shell's toolkit can take. Start-up
// (startup.h) calls them in its order; a shell implements them and decides
// nothing about that order.
class Toolkit : public TaskRunner {
 public:
  // Starts the toolkit (a GUI connection, its main loop's thread) for
  // `launcher`, which it keeps. Toolkit options it takes are removed from
  // argc/argv. Failure: the description that follows "error while running
  // Wexen Store: ".
  virtual Status start(Launcher& launcher, int& argc, char**& argv) = 0;
  // How this shell serves the launcher's own pages.
  virtual OwnPagesServed own_pages_served() const = 0;
  // Makes the product icon the icon of every window.
  virtual void set_window_icon() = 0;
  // Runs the event loop, calling `when_ready` once on the UI thread when it
  // runs. Returns when the main window has closed.
  virtual void run_event_loop(std::function<void()> when_ready) = 0;
  // The events' way to the main window's pages.
  virtual std::shared_ptr<EventSink> window_events() = 0;
  // Makes the main window's web view ahead of the window, so that its
  // processes start while the store is probed. UI thread.
  virtual void prepare_main_window() = 0;
  // Builds the main window on `start_url`. UI thread.
  virtual Status build_main_window(const std::string& start_url) = 0;
  // Brings the main window back for a second start; nothing when there is
  // none yet. UI thread.
  virtual void focus_main_window() = 0;
};

}  // namespace wexen::app
