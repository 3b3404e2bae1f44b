#include "app/call_check.h"

#include <string>

#include "app/command_grants.h"
#include "url/url.h"

namespace wexen::app {

Status check_page_call(const Settings& settings, std::string_view command,
                       std::string_view window_label, std::string_view page_url) {
  // Only the shell serves addresses under its own scheme, so a page there is
  // one of the launcher's own pages.
  const auto parsed = url::parse(page_url);
  if (parsed && parsed->scheme() == settings.app_scheme) {
    return check_call(command, window_label, OwnPage{});
  }
  return check_call(command, window_label, RemotePage{std::string(page_url)});
}

}  // namespace wexen::app
