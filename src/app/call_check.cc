#include "app/call_check.h"

namespace wexen::app {

Caller caller_of(std::string_view page_address, const Settings& settings, OwnPagesServed served) {
  auto parsed = url::parse(page_address);
  if (!parsed) return UnreadablePage{};
  // Only the shell serves addresses under its own scheme (and, where it
  // serves them so, on the plain-http own host), so such a page is one of
  // the launcher's own.
  if (is_own_page_address(*parsed, settings, served)) return OwnPage{};
  return RemotePage{std::move(*parsed)};
}

}  // namespace wexen::app
