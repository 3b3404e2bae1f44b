#include "app/command_grants.h"

#include "app/command_entry.h"

namespace wexen::app {

std::vector<Grant> grant_table(const Settings& settings) {
  const std::string window(kMainWindowLabel);
  std::vector<Grant> grants;
  for (const CommandEntry& entry : command_table()) {
    const std::string command(entry.name);
    if (entry.callers.own_pages) grants.push_back(Grant{command, window, std::nullopt});
    if (entry.callers.store) {
      grants.push_back(Grant{command, window, "https://" + settings.store_host + "/*"});
    }
    if (entry.callers.local_dev) {
      grants.push_back(Grant{command, window, "http://localhost:*/*"});
      grants.push_back(Grant{command, window, "http://127.0.0.1:*/*"});
    }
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
  const auto* remote = std::get_if<RemotePage>(&caller);
  const bool own = std::holds_alternative<OwnPage>(caller);
  for (const CompiledGrant& compiled : grants_) {
    const Grant& grant = compiled.grant;
    if (grant.command != command || grant.window != window_label) continue;
    if (!grant.remote_pattern) {
      if (own) return {};
      continue;
    }
    if (remote != nullptr && compiled.pattern && compiled.pattern->test(remote->address)) return {};
  }
  return fail("Command " + std::string(command) + " not allowed by ACL");
}

}  // namespace wexen::app
