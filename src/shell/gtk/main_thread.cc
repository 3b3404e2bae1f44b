#include "shell/gtk/main_thread.h"

#include <glib.h>

#include <thread>

namespace wexen::shell {

void run_on_main_thread(std::function<void()> work) {
  auto* task = new std::function<void()>(std::move(work));
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      task, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

void run_in_background(std::function<void()> work) {
  std::thread(std::move(work)).detach();
}

}  // namespace wexen::shell
