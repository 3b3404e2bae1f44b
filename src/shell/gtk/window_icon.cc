#include "shell/gtk/window_icon.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtk/gtk.h>

#include <span>

#include "app/embedded_files.h"

namespace wexen::shell {

// The product icon's PNG sizes, compiled in by packaging/CMakeLists.txt from
// the same files that the package puts into the icon theme.
std::span<const app::EmbeddedFile> product_icons();

namespace {

GdkPixbuf* decode_png(const app::EmbeddedFile& file) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (loader == nullptr) return nullptr;
  const auto* data = reinterpret_cast<const guchar*>(file.bytes.data());
  const bool written = gdk_pixbuf_loader_write(loader, data, file.bytes.size(), nullptr);
  // Closed also after a failed write, as the loader requires.
  const bool closed = gdk_pixbuf_loader_close(loader, nullptr);
  GdkPixbuf* pixbuf = written && closed ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  if (pixbuf != nullptr) g_object_ref(pixbuf);
  g_object_unref(loader);
  return pixbuf;
}

}  // namespace

void set_default_window_icon() {
  // Every size goes to the window manager, which picks the one that fits
  // (title bar, task switcher). A missing icon is no reason to fail start-up.
  GList* icons = nullptr;
  for (const app::EmbeddedFile& file : product_icons()) {
    if (GdkPixbuf* pixbuf = decode_png(file)) icons = g_list_append(icons, pixbuf);
  }
  if (icons == nullptr) return;
  gtk_window_set_default_icon_list(icons);
  g_list_free_full(icons, g_object_unref);
}

}  // namespace wexen::shell
