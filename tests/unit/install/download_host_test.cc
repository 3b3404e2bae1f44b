#include "install/download_host.h"

#include <gtest/gtest.h>

#include <ostream>

#include <string>

namespace wexen::install {
namespace {

struct HostCase {
  std::string url;
  bool allowed;
};

// Shows the case by its text in test listings and failure messages.
void PrintTo(const HostCase& c, std::ostream* out) {
  *out << c.url;
}

class DownloadHost : public testing::TestWithParam<HostCase> {};

TEST_P(DownloadHost, FollowsTheRule) {
  const auto parsed = url::parse(GetParam().url);
  ASSERT_TRUE(parsed) << GetParam().url;
  EXPECT_EQ(is_allowed_download_url(*parsed, Settings{}), GetParam().allowed) << GetParam().url;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DownloadHost,
    testing::Values(
        // The maker's domain, bare and with subdomains, however written.
        HostCase{"https://wexen.example/game.zip", true},
        HostCase{"https://cdn.wexen.example/game.zip?sig=1#x", true},
        HostCase{"https://a.b.wexen.example/game.zip", true},
        HostCase{"https://CDN.WEXEN.EXAMPLE/game.zip", true},
        HostCase{"https://cdn.wexen.example:443/game.zip", true},
        HostCase{"https://cdn%2Ewexen%2Eexample/game.zip", true},
        HostCase{"https://cdn\xEF\xBC\x8Ewexen\xEF\xBC\x8E"
                 "example/game.zip",
                 true},
        HostCase{"https://cdn.wex\ten.exa\nmple/game.zip", true},
        // The bucket: global, dotted regional and dashed regional hosts.
        HostCase{"https://wexen-games.s3.amazonaws.com/game.zip", true},
        HostCase{"https://wexen-games.s3.eu-west-1.amazonaws.com/game.zip", true},
        HostCase{"https://wexen-games.s3-eu-west-1.amazonaws.com/game.zip", true},
        HostCase{"https://WEXEN-GAMES.S3.AMAZONAWS.COM/game.zip", true},
        // Scheme, port and credentials.
        HostCase{"http://cdn.wexen.example/game.zip", false},
        HostCase{"https://cdn.wexen.example:8443/game.zip", false},
        HostCase{"https://cdn.wexen.example:80/game.zip", false},
        HostCase{"https://player@cdn.wexen.example/game.zip", false},
        HostCase{"https://:secret@cdn.wexen.example/game.zip", false},
        HostCase{"https://player:secret@cdn.wexen.example/game.zip", false},
        HostCase{"wss://cdn.wexen.example/game.zip", false},
        HostCase{"ftp://wexen.example/game.zip", false},
        HostCase{"file:///home/player/game.zip", false}, HostCase{"data:application/zip,PK", false},
        // Look-alikes of the maker's domain.
        HostCase{"https://evilwexen.example/game.zip", false},
        HostCase{"https://wexen.example.evil.example/game.zip", false},
        HostCase{"https://cdn.wexen.example./game.zip", false},
        HostCase{"https://cdn.wexen.example@evil.example/game.zip", false},
        HostCase{"https://evil.example\\@cdn.wexen.example/game.zip", false},
        HostCase{"https://evil.example\\.wexen.example/game.zip", false},
        // Look-alikes of the bucket.
        HostCase{"https://wexen-gamesx.s3.amazonaws.com/game.zip", false},
        HostCase{"https://wexen-games-evil.s3.amazonaws.com/game.zip", false},
        HostCase{"https://wexen-games.s4.amazonaws.com/game.zip", false},
        HostCase{"https://wexen-games.s3.amazonaws.com.evil.example/game.zip", false},
        HostCase{"https://wexen-games.s3.evil.example/game.zip", false},
        HostCase{"https://evil.wexen-games.s3.amazonaws.com/game.zip", false},
        HostCase{"https://other-bucket.s3.amazonaws.com/game.zip", false},
        HostCase{"https://wexen-games.amazonaws.com/game.zip", false},
        HostCase{"https://s3.amazonaws.com/wexen-games/game.zip", false},
        // IP-address hosts, in any spelling.
        HostCase{"https://127.0.0.1/game.zip", false}, HostCase{"https://0x7f.1/game.zip", false},
        HostCase{"https://0177.0.0.1/game.zip", false},
        HostCase{"https://192.0.2.10/game.zip", false}, HostCase{"https://[::1]/game.zip", false}));

TEST(DownloadHost, AnIpAddressNeverQualifiesEvenAsTheDomain) {
  Settings settings;
  settings.store_domain = "127.0.0.1";
  EXPECT_FALSE(is_allowed_download_url(*url::parse("https://127.0.0.1/game.zip"), settings));
  EXPECT_FALSE(is_allowed_download_url(*url::parse("https://0x7f000001/game.zip"), settings));
}

TEST(DownloadHost, FollowsSettings) {
  Settings settings;
  settings.store_domain = "shop.example";
  settings.download_bucket = "games";
  settings.bucket_domain_suffix = ".storage.example";
  EXPECT_TRUE(is_allowed_download_url(*url::parse("https://dl.shop.example/a"), settings));
  EXPECT_TRUE(is_allowed_download_url(*url::parse("https://games.s3.storage.example/a"), settings));
  EXPECT_FALSE(is_allowed_download_url(*url::parse("https://dl.wexen.example/a"), settings));
}

struct RedirectCase {
  std::string target;
  std::size_t requested_so_far;
  std::string error;  // "" for follow
};

// Shows the case by its text in test listings and failure messages.
void PrintTo(const RedirectCase& c, std::ostream* out) {
  *out << c.target << " after " << c.requested_so_far;
}

class Redirect : public testing::TestWithParam<RedirectCase> {};

TEST_P(Redirect, Decides) {
  const RedirectCase& c = GetParam();
  const Status status = redirect_decision(*url::parse(c.target), c.requested_so_far, Settings{});
  if (c.error.empty()) {
    EXPECT_TRUE(status) << status.error();
  } else {
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error(), c.error);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Redirect,
    testing::Values(
        // The first request and four redirects; the fifth redirect fails.
        RedirectCase{"https://cdn.wexen.example/a.zip", 1, ""},
        RedirectCase{"https://wexen-games.s3.amazonaws.com/a.zip", 4, ""},
        RedirectCase{"https://cdn.wexen.example/a.zip", 5, "too many redirects"},
        RedirectCase{"http://evil.example/a.zip", 5, "too many redirects"},
        RedirectCase{"http://cdn.wexen.example/a.zip", 1, "redirect to a host that is not allowed"},
        RedirectCase{"https://evil.example/a.zip", 2, "redirect to a host that is not allowed"},
        RedirectCase{"https://127.0.0.1/a.zip", 1, "redirect to a host that is not allowed"}));

}  // namespace
}  // namespace wexen::install
