// The launcher's self-update as the Windows program takes it, for the test
// that runs it under Wine against a local update server and the real
// msiexec. Wine has no WebView2 runtime, so the program itself cannot open
// its window; this one takes the same path without it: the launcher set up
// from its manifest, the start-up update check, then the store page's call
// of install_app_update through the page-call rules (grants included), and
// the process ends through the launcher's own exit hook. Only the update
// server's CA, its address and the signing key are the test's.
//
// Arguments: CA_FILE CONNECT_TO PUBLIC_KEY
//   CA_FILE     the test CA the update server's certificate is signed by
//   CONNECT_TO  "host:port=address:port": where the update host is reached
//   PUBLIC_KEY  base64 of the minisign public-key file that signed the package
// Prints "event: NAME PAYLOAD" for the start-up check's event and
// "answer: REPLY" for the page's answer. Exit codes: 0 only through the exit
// hook, once the installer has been started; 3 when the page got an answer
// instead (the update was refused); 2 when the start-up check told nothing;
// 1 for wrong arguments or a launcher that could not be set up.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/launcher.h"
#include "app/load_library.h"
#include "app/manifest.h"
#include "app/page_call.h"
#include "app/store_address.h"
#include "app/task_runner.h"
#include "base/event_sink.h"
#include "update/startup_update_check.h"

namespace {

using namespace wexen;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The UI thread is this program's main thread; background work gets
// threads of its own, as in the launcher.
class MainThreadTasks : public app::TaskRunner {
 public:
  void run_on_ui_thread(std::function<void()> work) override {
    const std::lock_guard lock(mutex_);
    queue_.push_back(std::move(work));
    changed_.notify_all();
  }
  void run_in_background(std::function<void()> work) override {
    std::thread(std::move(work)).detach();
  }

  // Runs the queued UI work here until `done` holds or the deadline passes.
  bool run_until(const std::function<bool()>& done, Clock::time_point deadline) {
    while (!done()) {
      std::unique_lock lock(mutex_);
      if (!changed_.wait_until(lock, deadline, [this] { return !queue_.empty(); })) return false;
      auto work = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      work();
    }
    return true;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> queue_;
};

// The pages' events, printed as they come.
class PrintedEvents : public EventSink {
 public:
  void emit(std::string_view event, const std::string& payload_json) override {
    const std::lock_guard lock(mutex_);
    std::printf("event: %.*s %s\n", static_cast<int>(event.size()), event.data(),
                payload_json.c_str());
    std::fflush(stdout);
    ++count_;
    changed_.notify_all();
  }
  bool wait_for_one(Clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    return changed_.wait_until(lock, deadline, [this] { return count_ > 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int count_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s CA_FILE CONNECT_TO PUBLIC_KEY\n", argv[0]);
    return 1;
  }
  const std::string connect_to = argv[2];
  const auto separator = connect_to.find('=');
  if (separator == std::string::npos) {
    std::fprintf(stderr, "CONNECT_TO must be host:port=address:port\n");
    return 1;
  }
  update::UpdateHttpOptions http;
  http.ca_file = argv[1];
  http.connect_to[connect_to.substr(0, separator)] = connect_to.substr(separator + 1);

  // As the launcher's start-up sets it up; it lives until the process ends.
  auto* launcher = new app::Launcher;
  launcher->settings = builtin_settings();
  launcher->manifest = app::build_manifest(launcher->settings);
  launcher->updater = launcher->manifest.updater;
  launcher->updater.pubkey = argv[3];
  auto shared = app::load_library(launcher->settings.app_id);
  if (!shared) {
    std::fprintf(stderr, "Failed to setup app: %s\n", shared.error().c_str());
    return 1;
  }
  launcher->shared = std::move(*shared);
  auto events = std::make_shared<PrintedEvents>();
  launcher->events = events;

  // The start-up check, without its first wait; as in the launcher, it runs
  // on until the process ends.
  std::thread([launcher, events, http] {
    update::startup_update_check(std::shared_ptr<update::PendingUpdateSlot>(
                                     launcher->shared, &launcher->shared->pending_update),
                                 events, launcher->updater, http, {.first_delay = 0ms});
  }).detach();
  if (!events->wait_for_one(Clock::now() + 120s)) {
    std::printf("no update event\n");
    return 2;
  }

  // The store's page asks for the update, as its button would.
  MainThreadTasks tasks;
  app::PageCalls calls(launcher->settings, app::OwnPagesServed::app_scheme_and_local_http, tasks,
                       [launcher, http] {
                         app::AppServices services = launcher->services();
                         services.update_http = http;
                         return services;
                       });
  calls.page_loaded();
  std::optional<std::string> reply;
  calls.call(app::default_store_url(launcher->settings), calls.page_load(), "install_app_update",
             "{}",
             [&reply](std::optional<std::string> answer) { reply = answer.value_or("(dropped)"); });
  if (!tasks.run_until([&reply] { return reply.has_value(); }, Clock::now() + 300s)) {
    std::printf("no answer\n");
    return 1;
  }
  std::printf("answer: %s\n", reply->c_str());
  std::fflush(stdout);
  return 3;
}
