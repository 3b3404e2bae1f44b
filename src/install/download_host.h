#pragma once

#include <cstddef>

#include "base/result.h"
#include "base/settings.h"
#include "url/url.h"

namespace wexen::install {

// Redirects followed in one download; the fifth fails.
inline constexpr std::size_t kMaxDownloadRedirects = 4;

// Whether a game archive may be downloaded from `url`: https on the default
// port, no user name or password, and a host that is the maker's domain or
// one of its subdomains, or the download bucket's S3 host (global, or
// regional in the dotted or dashed form). A host given as an IP address
// never qualifies.
bool is_allowed_download_url(const url::Url& url, const Settings& settings);

// The redirect policy of a download: fails with "too many redirects" once
// more than four addresses have been requested in the chain, and with
// "redirect to a host that is not allowed" for a target that the rule above
// refuses.
Status redirect_decision(const url::Url& target, std::size_t urls_requested_so_far,
                         const Settings& settings);

}  // namespace wexen::install
