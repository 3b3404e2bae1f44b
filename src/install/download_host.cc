#include "install/download_host.h"

#include <string>

namespace wexen::install {

namespace {

std::string ascii_lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// The bucket in virtual-hosted style: the bucket name, ".s3." or ".s3-",
// and the S3 domain, which may start at the dot that closes ".s3." (the
// global host) or later (regional hosts).
bool is_bucket_host(const std::string& host, const Settings& settings) {
  const std::string& bucket = settings.download_bucket;
  const std::string& suffix = settings.bucket_domain_suffix;
  if (!host.starts_with(bucket)) return false;
  const std::string_view marker = std::string_view(host).substr(bucket.size(), 4);
  if (marker != ".s3." && marker != ".s3-") return false;
  if (host.size() < bucket.size() + 3 + suffix.size()) return false;
  return host.ends_with(suffix);
}

}  // namespace

bool is_allowed_download_url(const url::Url& url, const Settings& settings) {
  // HTTPS only,
  if (url.scheme() != "https") return false;
  // without credentials,
  if (!url.username().empty() || !url.password().empty()) return false;
  // on the default port (the parser drops an explicit 443, the scheme's default),
  if (url.port_number() && *url.port_number() != 443) return false;
  // to a domain (not an IP address),
  if (!url.has_host()) return false;
  const auto kind = url.host_kind();
  if (kind != url::HostKind::domain) return false;
  // that is the store's domain, one below it or a download bucket's.
  const std::string host = ascii_lower(url.hostname());
  return host == settings.store_domain || host.ends_with("." + settings.store_domain) ||
         is_bucket_host(host, settings);
}

Status redirect_decision(const url::Url& target, std::size_t urls_requested_so_far,
                         const Settings& settings) {
  if (urls_requested_so_far > kMaxDownloadRedirects) return fail("too many redirects");
  if (!is_allowed_download_url(target, settings)) {
    return fail("redirect to a host that is not allowed");
  }
  return {};
}

}  // namespace wexen::install
