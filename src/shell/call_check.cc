#include "shell/call_check.h"

#include <string>

#include "shell/policy/command_grants.h"
#include "url/url.h"

namespace wexen::shell {

Status check_page_call(const Settings& settings, std::string_view command,
                       std::string_view window_label, std::string_view page_url) {
  // Only the shell serves addresses under its own scheme, so a page there is
  // one of the launcher's own pages.
  const auto parsed = url::parse(page_url);
  if (parsed && parsed->scheme() == settings.app_scheme) {
    return policy::check_call(command, window_label, policy::OwnPage{});
  }
  return policy::check_call(command, window_label, policy::RemotePage{std::string(page_url)});
}

}  // namespace wexen::shell
