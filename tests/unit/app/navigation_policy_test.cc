#include "app/navigation_policy.h"

#include <gtest/gtest.h>

#include <string>

namespace wexen::app {
namespace {

using enum NavigationDecision;

struct NavigationCase {
  std::string url;
  bool allow_local;
  NavigationDecision decision;
};

void PrintTo(const NavigationCase& c, std::ostream* out) {
  *out << c.url << (c.allow_local ? " (local on)" : "");
}

class Navigation : public testing::TestWithParam<NavigationCase> {};

TEST_P(Navigation, Decides) {
  const NavigationCase& c = GetParam();
  const auto parsed = url::parse(c.url);
  ASSERT_TRUE(parsed) << c.url;
  EXPECT_EQ(decide_navigation(*parsed, c.allow_local, Settings{}, OwnPagesServed::app_scheme),
            c.decision)
      << c.url;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Navigation,
    testing::Values(
        // The launcher's own pages and about: pages. This shell serves
        // nothing over http: whatever answers there is another program.
        NavigationCase{"wexen://localhost/index.html", false, allow},
        NavigationCase{"http://wexen.localhost/index.html", false, open_outside},
        NavigationCase{"http://WEXEN.localhost:8080/", true, open_outside},
        NavigationCase{"about:blank", false, allow}, NavigationCase{"about:srcdoc", true, allow},
        // The maker's domain and its subdomains over https, any port or user.
        NavigationCase{"https://store.wexen.example/library/", false, allow},
        NavigationCase{"https://wexen.example/", false, allow},
        NavigationCase{"https://cdn.store.wexen.example:8443/x?y#z", false, allow},
        NavigationCase{"https://STORE.WEXEN.EXAMPLE/", false, allow},
        NavigationCase{"https://user:pw@store.wexen.example/", false, allow},
        NavigationCase{"https://store.wexen.exa\tmple/", false, allow},
        NavigationCase{"https://store.wexen.\nexample/", false, allow},
        NavigationCase{"https://store%2Ewexen%2Eexample/", false, allow},
        NavigationCase{"https://store\xEF\xBC\x8Ewexen\xEF\xBC\x8E"
                       "example/",
                       false, allow},
        NavigationCase{"https://checkout.payments.example/pay", false, allow},
        // Look-alikes go to the browser.
        NavigationCase{"https://evilwexen.example/", false, open_outside},
        NavigationCase{"https://wexen.example.evil.example/", false, open_outside},
        NavigationCase{"https://store.wexen.example./", false, open_outside},
        NavigationCase{"https://store.wexen.example@evil.example/", false, open_outside},
        NavigationCase{"https://evil.example\\@store.wexen.example/", false, open_outside},
        NavigationCase{"https://evil.example\\.wexen.example/", false, open_outside},
        NavigationCase{"https://pay.checkout.payments.example/", false, open_outside},
        NavigationCase{"https://payments.example/", false, open_outside},
        NavigationCase{"https://127.0.0.1/", false, open_outside},
        NavigationCase{"https://localhost:3000/", true, open_outside},
        // Plain http: only local development pages, and only with the
        // override on.
        NavigationCase{"http://store.wexen.example/", false, open_outside},
        NavigationCase{"http://localhost:3000/", false, open_outside},
        NavigationCase{"http://localhost:3000/", true, allow},
        NavigationCase{"http://127.0.0.1:9999/", true, allow},
        NavigationCase{"http://127.1/", true, allow}, NavigationCase{"http://0x7f.1/", true, allow},
        NavigationCase{"http://localhost./", true, open_outside},
        NavigationCase{"http://[::1]:3000/", true, open_outside},
        NavigationCase{"http://localhost@evil.example/", true, open_outside},
        // Mail opens the mail program; every other scheme is refused.
        NavigationCase{"mailto:support@wexen.example", false, open_outside},
        NavigationCase{"MAILTO:support@wexen.example", false, open_outside},
        NavigationCase{"tel:+15550100", false, refuse},
        NavigationCase{"file:///etc/passwd", true, refuse},
        NavigationCase{"data:text/html,hi", false, refuse},
        NavigationCase{"javascript:alert(1)", false, refuse},
        NavigationCase{"ftp://wexen.example/", false, refuse},
        NavigationCase{"blob:https://store.wexen.example/1", false, refuse},
        NavigationCase{"wss://store.wexen.example/", false, refuse}));

TEST(Navigation, FollowsSettings) {
  Settings settings;
  settings.store_domain = "shop.example";
  settings.checkout_host = "pay.example";
  settings.app_scheme = "app";
  constexpr auto scheme_only = OwnPagesServed::app_scheme;
  EXPECT_EQ(decide_navigation(*url::parse("https://a.shop.example/"), false, settings, scheme_only),
            allow);
  EXPECT_EQ(decide_navigation(*url::parse("https://pay.example/"), false, settings, scheme_only),
            allow);
  EXPECT_EQ(decide_navigation(*url::parse("app://localhost/"), false, settings, scheme_only),
            allow);
  EXPECT_EQ(decide_navigation(*url::parse("https://wexen.example/"), false, settings, scheme_only),
            open_outside);
  EXPECT_EQ(decide_navigation(*url::parse("wexen://localhost/"), false, settings, scheme_only),
            refuse);
}

// A shell that serves its own pages over plain http as well lets that host
// in, at any port, and nothing else over http besides local development.
TEST(Navigation, OwnPagesOverHttpOnlyWhereServedThere) {
  struct Case {
    const char* url;
    NavigationDecision decision;
  };
  const Case cases[] = {
      {"http://wexen.localhost/index.html", allow},
      {"http://WEXEN.localhost:8080/", allow},
      {"wexen://localhost/index.html", allow},
      {"http://other.localhost/", open_outside},
      {"http://wexen.localhost.evil.example/", open_outside},
      {"https://wexen.localhost/", open_outside},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decide_navigation(*url::parse(c.url), false, Settings{},
                                OwnPagesServed::app_scheme_and_local_http),
              c.decision)
        << c.url;
  }
}

}  // namespace
}  // namespace wexen::app
