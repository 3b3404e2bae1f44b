#include "app/command_grants.h"

namespace wexen::app {

std::vector<Grant> grant_table(const Settings& settings) {
  const std::string window(kMainWindowLabel);
  const std::optional<std::string> origins[] = {
      std::nullopt,  // the own pages
      "https://" + settings.store_host + "/*",
      "http://localhost:*/*",
      "http://127.0.0.1:*/*",
  };
  std::vector<Grant> grants;
  for (const CommandPermission& permission : kCommandPermissions) {
    for (const auto& origin : origins) {
      grants.push_back(Grant{std::string(permission.command), window, origin});
    }
  }
  for (std::string_view command : kOfflinePageCommands) {
    grants.push_back(Grant{std::string(command), window, std::nullopt});
  }
  return grants;
}

CommandGrants::CommandGrants(const Settings& settings) {
  for (Grant& grant : grant_table(settings)) {
    CompiledGrant compiled{std::move(grant), std::nullopt};
    if (compiled.grant.remote_pattern) {
      auto pattern = url::UrlPattern::create(*compiled.grant.remote_pattern);
      // A pattern that does not compile grants nothing.
      if (!pattern) continue;
      compiled.pattern = std::move(*pattern);
    }
    grants_.push_back(std::move(compiled));
  }
}

Status CommandGrants::check_call(std::string_view command, std::string_view window_label,
                                 const Caller& caller) const {
  const auto refuse = [&] {
    return fail("Command " + std::string(command) + " not allowed by ACL");
  };
  std::optional<url::Url> remote_url;
  if (const auto* remote = std::get_if<RemotePage>(&caller)) {
    remote_url = url::parse(remote->address);
    if (!remote_url) return refuse();
  }
  for (const CompiledGrant& compiled : grants_) {
    const Grant& grant = compiled.grant;
    if (grant.command != command || grant.window != window_label) continue;
    if (!grant.remote_pattern) {
      if (std::holds_alternative<OwnPage>(caller)) return {};
      continue;
    }
    if (remote_url && compiled.pattern && compiled.pattern->test(*remote_url)) return {};
  }
  return refuse();
}

Status check_call(std::string_view command, std::string_view window_label, const Caller& caller) {
  static const CommandGrants grants(builtin_settings());
  return grants.check_call(command, window_label, caller);
}

}  // namespace wexen::app
