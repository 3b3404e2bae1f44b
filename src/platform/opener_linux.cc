#include "platform/opener.h"

#include <gio/gio.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/process.h"

namespace wexen::platform {
namespace {

// xdg-open in a session of its own with its standard streams on the null
// device, so that it outlives neither our terminal nor our process group.
Status start_xdg_open(const std::string& target) {
  return start_program_detached({"xdg-open", {target}, std::nullopt});
}

// A session bus is used only when one is already running: connecting would
// otherwise launch a bus daemon just for this one call.
bool session_bus_running() {
  if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
      address != nullptr && address[0] != '\0') {
    return true;
  }
  const char* runtime_dir = std::getenv("XDG_RUNTIME_DIR");
  if (runtime_dir == nullptr || runtime_dir[0] == '\0') return false;
  const std::string socket = std::string(runtime_dir) + "/bus";
  return access(socket.c_str(), F_OK) == 0;
}

// Asks the desktop's file manager to show the item selected; false when no
// file manager answers on the session bus.
bool show_item_in_file_manager(const std::filesystem::path& path) {
  if (!session_bus_running()) return false;
  GError* error = nullptr;
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, &error);
  if (uri == nullptr) {
    g_clear_error(&error);
    return false;
  }
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (bus == nullptr) {
    g_clear_error(&error);
    g_free(uri);
    return false;
  }
  GVariantBuilder uris;
  g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
  g_variant_builder_add(&uris, "s", uri);
  constexpr int kTimeoutMs = 5000;
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
      "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(ass)", &uris, ""), nullptr,
      G_DBUS_CALL_FLAGS_NONE, kTimeoutMs, nullptr, &error);
  g_free(uri);
  g_object_unref(bus);
  if (reply == nullptr) {
    g_clear_error(&error);
    return false;
  }
  g_variant_unref(reply);
  return true;
}

}  // namespace

Status Opener::open_url(const std::string& url) {
  return start_xdg_open(url);
}

Status Opener::reveal(const std::filesystem::path& path) {
  if (show_item_in_file_manager(path)) return {};
  return start_xdg_open(path.parent_path().string());
}

}  // namespace wexen::platform
