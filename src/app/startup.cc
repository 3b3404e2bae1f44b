#include "app/startup.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/load_library.h"
#include "app/store_address.h"
#include "app/store_probe.h"
#include "base/version.h"
#include "platform/current_folder.h"
#include "platform/folders.h"
#include "platform/large_stack_thread.h"
#include "platform/process.h"
#include "update/startup_update_check.h"
#include "url/url.h"

namespace wexen::app {
namespace {

// The application context is built on a thread of its own with this stack,
// the same on every system, where a main thread's is not (1 MiB on Windows).
constexpr std::size_t kContextStackBytes = 8 * 1024 * 1024;

constexpr std::string_view kUsage =
    "Usage: wexen-store [--version | --help]\n"
    "Opens the Wexen Store window; a second start brings the running window back.\n"
    "  --version  print the version and exit\n"
    "  --help     print this help and exit\n";

[[noreturn]] void stop_start_up(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(nullptr);
  std::_Exit(1);
}

// The store's address as the window loads it: the parsed form of an address
// that is known to parse.
std::string normalized_url(const std::string& text) {
  const auto parsed = url::parse(text);
  return parsed ? parsed->href() : text;
}

}  // namespace

std::optional<std::string> option_answer_text(int argc, char** argv, const Settings& settings) {
  if (argc < 2) return std::nullopt;
  const std::string_view option = argv[1];
  if (option == "--version") return settings.product_name + " " + std::string(kAppVersion) + "\n";
  if (option == "--help") return std::string(kUsage);
  return std::nullopt;
}

std::optional<int> answer_option(int argc, char** argv, const Settings& settings) {
  const auto text = option_answer_text(argc, argv, settings);
  if (!text) return std::nullopt;
  std::fwrite(text->data(), 1, text->size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

void report_window_failure(const std::string& error) {
  std::fprintf(stderr, "could not open the window: %s\n", error.c_str());
  std::fflush(stderr);
}

int launcher_main(Toolkit& toolkit, int argc, char** argv) {
  if (const auto answered = answer_option(argc, argv, builtin_settings())) return *answered;
  // Lives until the process ends; background tasks hold plain pointers.
  auto* launcher = new Launcher;
  launcher->settings = builtin_settings();
  const bool built = platform::run_on_large_stack(
      kContextStackBytes, [launcher] { launcher->manifest = build_manifest(launcher->settings); });
  if (!built) {
    std::fprintf(stderr, "unable to create thread with 8MiB stack\n");
    return 1;
  }
  const int code = run_launcher(*launcher, toolkit, argc, argv);
  if (code != 0 || launcher->instance_guard == nullptr) return code;
  // The window is closed: the process ends here. Installs and update checks
  // still running on their threads are not waited for, and no destructor of
  // shared state runs under their feet.
  std::fflush(nullptr);
  std::_Exit(0);
}

int run_launcher(Launcher& launcher, Toolkit& toolkit, int argc, char** argv) {
  launcher.command_line.assign(argv, argv + argc);
  if (auto program = platform::own_program_path()) launcher.program_path = *program;
  platform::Handover own;
  own.args.assign(argv + std::min(argc, 1), argv + argc);
  own.cwd = platform::current_folder();

  // Options that the toolkit does not know stay in argv: arguments are
  // handed over to a running instance, never refused.
  if (auto started = toolkit.start(launcher, argc, argv); !started) {
    std::fprintf(stderr, "error while running Wexen Store: %s\n", started.error().c_str());
    return 1;
  }

  // One launcher per player: a second start hands over to the running one,
  // which comes to the front, and ends here before anything else is set up.
  launcher.instance_guard = platform::claim_single_instance(
      launcher.settings.app_id, own, [&toolkit](platform::Handover) {
        // The second start's arguments and folder have no effect.
        toolkit.run_on_ui_thread([&toolkit] { toolkit.focus_main_window(); });
      });
  if (launcher.instance_guard == nullptr) return 0;

  // Window placements are kept in the player's own settings folder.
  if (auto folder = platform::app_config_dir(launcher.settings.app_id)) {
    launcher.placements_file = *folder / launcher.manifest.window_state_file;
  }
  // The opener hands addresses the window does not load to the system.
  launcher.opener = std::make_shared<platform::Opener>();
  // The updater's settings come from the application manifest.
  launcher.updater = launcher.manifest.updater;

  toolkit.set_window_icon();
  toolkit.run_event_loop([&launcher, &toolkit] { start_when_ready(launcher, toolkit); });
  return 0;
}

void start_when_ready(Launcher& launcher, Toolkit& toolkit) {
  auto shared = load_library(launcher.settings.app_id);
  if (!shared) stop_start_up("Failed to setup app: " + shared.error());
  launcher.shared = std::move(*shared);
  launcher.events = toolkit.window_events();
  open_main_window(launcher, toolkit);
  toolkit.run_in_background(
      [shared = launcher.shared, events = launcher.events, updater = launcher.updater] {
        update::startup_update_check(
            std::shared_ptr<update::PendingUpdateSlot>(shared, &shared->pending_update), events,
            updater);
      });
}

void open_main_window(Launcher& launcher, Toolkit& toolkit) {
  // The web view first, before the background tasks start: its start may
  // change the environment for a moment. The UI thread is busy with it
  // either way until the window can be built.
  toolkit.prepare_main_window();
  toolkit.run_in_background([&launcher, &toolkit] {
    const std::string store_url = resolve_store_url(launcher.settings);
    const std::string start_url =
        probe_store(store_url) ? normalized_url(store_url)
                               : offline_page_url(launcher.settings, toolkit.own_pages_served());
    toolkit.run_on_ui_thread([&toolkit, start_url] {
      if (auto built = toolkit.build_main_window(start_url); !built) {
        report_window_failure(built.error());
      }
    });
  });
}

}  // namespace wexen::app
