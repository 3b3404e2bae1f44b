#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/result.h"
#include "base/settings.h"
#include "url/url_pattern.h"

namespace wexen::app {

// The one window that pages may call commands from.
inline constexpr std::string_view kMainWindowLabel = "main";

// The launcher's own commands and their permission names (one allow and one
// deny permission each, naming exactly that command).
struct CommandPermission {
  std::string_view command;
  std::string_view allow;
  std::string_view deny;
};

inline constexpr std::array<CommandPermission, 10> kCommandPermissions = {{
    {"cancel_install", "allow-cancel-install", "deny-cancel-install"},
    {"check_app_update", "allow-check-app-update", "deny-check-app-update"},
    {"desktop_info", "allow-desktop-info", "deny-desktop-info"},
    {"install_app_update", "allow-install-app-update", "deny-install-app-update"},
    {"install_game", "allow-install-game", "deny-install-game"},
    {"install_status", "allow-install-status", "deny-install-status"},
    {"installed_games", "allow-installed-games", "deny-installed-games"},
    {"launch_game", "allow-launch-game", "deny-launch-game"},
    {"reveal_game", "allow-reveal-game", "deny-reveal-game"},
    {"uninstall_game", "allow-uninstall-game", "deny-uninstall-game"},
}};

// The commands that the offline page uses; each is granted to the own
// pages a second time.
inline constexpr std::array<std::string_view, 3> kOfflinePageCommands = {
    "desktop_info", "installed_games", "launch_game"};

// Who makes a call: a page that the shell serves from inside the program,
// or a remote page at an address (as the page's frame reports it).
struct OwnPage {};
struct RemotePage {
  std::string address;
};
using Caller = std::variant<OwnPage, RemotePage>;

// One grant: a command, the window it may be called from, and the pages it
// may be called by (own pages, or remote pages whose address matches a URL
// pattern).
struct Grant {
  std::string command;
  std::string window;
  std::optional<std::string> remote_pattern;  // nothing: the own pages
};

// Every grant: each command to the own pages, to the store over https and
// to localhost and 127.0.0.1 over plain http on any port, in the main window.
std::vector<Grant> grant_table(const Settings& settings);

// The permission test that every call from a page passes before a command
// runs.
class CommandGrants {
 public:
  explicit CommandGrants(const Settings& settings);

  // Fails with "Command <name> not allowed by ACL" unless a grant for the
  // command covers the window and the caller. Commands of the shell itself
  // and of its plug-ins have no grant and are always refused; so is a remote
  // address that does not parse.
  Status check_call(std::string_view command, std::string_view window_label,
                    const Caller& caller) const;

 private:
  struct CompiledGrant {
    Grant grant;
    std::optional<url::UrlPattern> pattern;
  };
  std::vector<CompiledGrant> grants_;
};

// The check against the built-in grants.
Status check_call(std::string_view command, std::string_view window_label, const Caller& caller);

}  // namespace wexen::app
