#include <pthread.h>

#include <cstdio>

#include "base/settings.h"
#include "shell/app.h"
#include "shell/manifest.h"
#include "shell/startup.h"

namespace {

constexpr size_t kContextStackBytes = 8 * 1024 * 1024;

// The application context is built on a thread with a large stack of its
// own, away from the main thread's, and handed back when it is done.
bool build_context(wexen::shell::App& app) {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  pthread_attr_setstacksize(&attributes, kContextStackBytes);
  pthread_t thread;
  const int started = pthread_create(
      &thread, &attributes,
      [](void* data) -> void* {
        auto& app = *static_cast<wexen::shell::App*>(data);
        app.manifest = wexen::shell::build_manifest(app.settings);
        return nullptr;
      },
      &app);
  pthread_attr_destroy(&attributes);
  if (started != 0) return false;
  pthread_join(thread, nullptr);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // Lives until the process ends; background tasks hold plain pointers.
  auto* app = new wexen::shell::App;
  app->settings = wexen::builtin_settings();
  if (!build_context(*app)) {
    std::fprintf(stderr, "unable to create thread with 8MiB stack\n");
    return 1;
  }
  return wexen::shell::run_launcher(*app, argc, argv);
}
