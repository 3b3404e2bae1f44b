#include "net/redirect_policy.h"

namespace wexen::net {

RedirectPolicy follow_redirects_up_to(std::size_t limit) {
  return [limit](const url::Url& target, std::span<const url::Url> requested) -> Status {
    // The first request plus `limit` redirects may be requested.
    if (requested.size() > limit) return fail("too many redirects");
    if (target.scheme() != "http" && target.scheme() != "https") {
      return fail("redirect to an address that is not http or https");
    }
    return {};
  };
}

}  // namespace wexen::net
