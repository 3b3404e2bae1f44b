#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/result.h"
#include "base/settings.h"
#include "url/url.h"
#include "url/url_pattern.h"

namespace wexen::app {

// The one window that pages may call commands from.
inline constexpr std::string_view kMainWindowLabel = "main";

// Who makes a call: a page that the shell serves from inside the program, a
// remote page at a parsed address, or a page whose address does not parse
// (refused whatever it asks).
struct OwnPage {};
struct RemotePage {
  url::Url address;
};
struct UnreadablePage {};
using Caller = std::variant<OwnPage, RemotePage, UnreadablePage>;

// One grant: a command, the window it may be called from, and the pages it
// may be called by (own pages, or remote pages whose address matches a URL
// pattern).
struct Grant {
  std::string command;
  std::string window;
  std::optional<std::string> remote_pattern;  // nothing: the own pages
};

// Every grant, made from the callers of each row of the command table
// (command_entry.h), in the main window: own pages, the store over https,
// and localhost and 127.0.0.1 over plain http on any port.
std::vector<Grant> grant_table(const Settings& settings);

// The permission test that every call from a page passes before a command
// runs.
class CommandGrants {
 public:
  explicit CommandGrants(const Settings& settings);

  // Fails with "Command <name> not allowed by ACL" unless a grant for the
  // command covers the window and the caller. Commands of the shell itself
  // have no grant and are always refused; so is a page whose address does
  // not parse.
  Status check_call(std::string_view command, std::string_view window_label,
                    const Caller& caller) const;

 private:
  struct CompiledGrant {
    Grant grant;
    std::optional<url::UrlPattern> pattern;
  };
  std::vector<CompiledGrant> grants_;
};

}  // namespace wexen::app
