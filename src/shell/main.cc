#include <pthread.h>

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "app/manifest.h"
#include "base/settings.h"
#include "base/version.h"
#include "shell/app.h"
#include "shell/startup.h"

namespace {

constexpr size_t kContextStackBytes = 8 * 1024 * 1024;

// The application context is built on a thread with a large stack of its
// own, away from the main thread's, and handed back when it is done.
// Its 8 MiB are the same on every platform, where a main thread's are not (1 MiB on Windows).
bool build_context(wexen::shell::App& app) {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  pthread_attr_setstacksize(&attributes, kContextStackBytes);
  pthread_t thread;
  const int started = pthread_create(
      &thread, &attributes,
      [](void* data) -> void* {
        auto& app = *static_cast<wexen::shell::App*>(data);
        app.manifest = wexen::app::build_manifest(app.settings);
        return nullptr;
      },
      &app);
  pthread_attr_destroy(&attributes);
  if (started != 0) return false;
  pthread_join(thread, nullptr);
  return true;
}

constexpr std::string_view kUsage =
    "Usage: wexen-store [--version | --help]\n"
    "Opens the Wexen Store window; a second start brings the running window back.\n"
    "  --version  print the version and exit\n"
    "  --help     print this help and exit\n";

// The options that answer without a window, and so without a display. Any
// other arguments are handed to the running launcher as before.
std::optional<int> answer_option(int argc, char** argv, const wexen::Settings& settings) {
  if (argc < 2) return std::nullopt;
  const std::string_view option = argv[1];
  if (option == "--version") {
    std::printf("%s %s\n", settings.product_name.c_str(), std::string(wexen::kAppVersion).c_str());
  } else if (option == "--help") {
    std::fwrite(kUsage.data(), 1, kUsage.size(), stdout);
  } else {
    return std::nullopt;
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (const auto answered = answer_option(argc, argv, wexen::builtin_settings())) return *answered;
  // Lives until the process ends; background tasks hold plain pointers.
  auto* app = new wexen::shell::App;
  app->settings = wexen::builtin_settings();
  if (!build_context(*app)) {
    std::fprintf(stderr, "unable to create thread with 8MiB stack\n");
    return 1;
  }
  return wexen::shell::run_launcher(*app, argc, argv);
}
