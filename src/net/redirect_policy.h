#pragma once

#include <cstddef>
#include <functional>
#include <span>

#include "base/result.h"
#include "url/url.h"

namespace wexen::net {

// Decides whether a redirect is followed. Given the redirect's target and the
// URLs already requested in this chain (the first request included), it
// succeeds to follow or fails with the message that becomes the request's
// failure ("too many redirects").
using RedirectPolicy =
    std::function<Status(const url::Url& target, std::span<const url::Url> requested)>;

// Follows up to `limit` redirects, to any http or https address.
RedirectPolicy follow_redirects_up_to(std::size_t limit);

}  // namespace wexen::net
