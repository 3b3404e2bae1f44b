#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/folders.h"

namespace wexen::platform {
namespace {

// $HOME, else the password database's home folder.
Result<std::filesystem::path> home_dir() {
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
    return std::filesystem::path(home);
  }
  if (const passwd* entry = getpwuid(getuid());
      entry != nullptr && entry->pw_dir != nullptr && entry->pw_dir[0] == '/') {
    return std::filesystem::path(entry->pw_dir);
  }
  return fail("Could not determine the home folder");
}

// An XDG base folder: the variable when it holds an absolute path (the XDG
// rules ignore relative ones), else the home folder joined with the fallback.
// The rules: freedesktop.org's XDG Base Directory document.
Result<std::filesystem::path> xdg_dir(const char* variable, const char* fallback) {
  if (const char* value = std::getenv(variable); value != nullptr && value[0] == '/') {
    return std::filesystem::path(value);
  }
  WEXEN_TRY(home, home_dir());
  return *home / fallback;
}

}  // namespace

Result<std::filesystem::path> app_data_dir(std::string_view app_id) {
  auto base = xdg_dir("XDG_DATA_HOME", ".local/share");
  if (!base) return base;
  return *base / app_id;
}

Result<std::filesystem::path> app_config_dir(std::string_view app_id) {
  auto base = xdg_dir("XDG_CONFIG_HOME", ".config");
  if (!base) return base;
  return *base / app_id;
}

std::filesystem::path temp_dir() {
  if (const char* value = std::getenv("TMPDIR"); value != nullptr && value[0] != '\0') {
    return value;
  }
  return "/tmp";
}

}  // namespace wexen::platform
