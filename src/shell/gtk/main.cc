#include "app/startup.h"
#include "shell/gtk/gtk_toolkit.h"

int main(int argc, char** argv) {
  // Lives until the process ends, as the launcher does.
  auto* toolkit = new wexen::shell::GtkToolkit;
  return wexen::app::launcher_main(*toolkit, argc, argv);
}
