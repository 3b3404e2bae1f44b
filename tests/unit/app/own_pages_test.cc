#include "app/own_pages.h"

#include <gtest/gtest.h>

#include <string>

namespace wexen::app {
namespace {

constexpr const char* kPolicy = "default-src 'self'";

struct PageCase {
  std::string url;
  int status;
  std::string content_type;  // for 200
  std::string body_start;    // for 200
};

void PrintTo(const PageCase& c, std::ostream* out) {
  *out << c.url;
}

class OwnPage : public testing::TestWithParam<PageCase> {};

TEST_P(OwnPage, Answers) {
  const PageCase& c = GetParam();
  const OwnPageResponse response = own_page_response(c.url, builtin_settings(), kPolicy);
  EXPECT_EQ(response.status, c.status);
  if (c.status != 200) {
    EXPECT_TRUE(response.body.empty());
    return;
  }
  EXPECT_EQ(response.content_type, c.content_type);
  EXPECT_TRUE(response.body.starts_with(c.body_start)) << response.body.substr(0, 40);
  // Every own page carries the security policy and its type as headers.
  EXPECT_EQ(response.headers,
            (std::vector<std::pair<std::string, std::string>>{{"Content-Security-Policy", kPolicy},
                                                              {"Content-Type", c.content_type}}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OwnPage,
    testing::Values(
        // The scheme the GTK shell serves, and the http host a Windows shell
        // serves.
        PageCase{"wexen://localhost/index.html", 200, "text/html; charset=utf-8", "<!"},
        PageCase{"http://wexen.localhost/index.html", 200, "text/html; charset=utf-8", "<!"},
        PageCase{"wexen://localhost/", 200, "text/html; charset=utf-8", "<!"},
        PageCase{"wexen://localhost", 200, "text/html; charset=utf-8", "<!"},
        PageCase{"http://wexen.localhost/", 200, "text/html; charset=utf-8", "<!"},
        PageCase{"wexen://localhost/style.css", 200, "text/css; charset=utf-8", ""},
        PageCase{"http://wexen.localhost/app.js?v=1#x", 200, "text/javascript; charset=utf-8", ""},
        PageCase{"WEXEN://localhost/app.js", 200, "text/javascript; charset=utf-8", ""},
        // Nothing else.
        PageCase{"wexen://localhost/missing.html", 404, "", ""},
        PageCase{"wexen://localhost/test/index.html", 404, "", ""},
        PageCase{"wexen://localhost/../index.html/x", 404, "", ""},
        PageCase{"wexen://elsewhere/index.html", 404, "", ""},
        PageCase{"http://wexen.localhost:8080/index.html", 404, "", ""},
        PageCase{"https://wexen.localhost/index.html", 404, "", ""},
        PageCase{"http://localhost/index.html", 404, "", ""},
        PageCase{"https://store.wexen.example/index.html", 404, "", ""},
        PageCase{"not a url", 404, "", ""}));

TEST(OwnPages, OfflinePageWhereTheShellServesIt) {
  EXPECT_EQ(offline_page_url(builtin_settings(), OwnPagesServed::app_scheme),
            "wexen://localhost/index.html");
  EXPECT_EQ(offline_page_url(builtin_settings(), OwnPagesServed::app_scheme_and_local_http),
            "http://wexen.localhost/index.html");
  for (auto served : {OwnPagesServed::app_scheme, OwnPagesServed::app_scheme_and_local_http}) {
    EXPECT_EQ(
        own_page_response(offline_page_url(builtin_settings(), served), builtin_settings(), "")
            .status,
        200);
  }
}

TEST(OwnPages, FollowSettings) {
  Settings settings;
  settings.app_scheme = "shop";
  settings.app_local_host = "shop.localhost";
  EXPECT_EQ(own_page_response("shop://localhost/index.html", settings, "").status, 200);
  EXPECT_EQ(own_page_response("http://shop.localhost/index.html", settings, "").status, 200);
  EXPECT_EQ(own_page_response("wexen://localhost/index.html", settings, "").status, 404);
  EXPECT_EQ(local_http_pages_pattern(settings), "http://shop.localhost/*");
}

}  // namespace
}  // namespace wexen::app
