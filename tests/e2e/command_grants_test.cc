// Who may call the launcher's commands through window.wexen: the store over
// https, local development pages over http at any port, the launcher's own
// pages; nobody else, no frame, and no page any command of the shell itself.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/e2e/e2e_skip.h"
#include "support/e2e/e2e_world.h"
#include "support/e2e/launcher_run.h"

namespace wexen::test::e2e {
namespace {

constexpr const char* kDesktopInfoScript =
    "await report('desktop_info', await outcome(window.wexen.invoke('desktop_info', {})));";

// Where the page comes from, as the store address the launcher is given.
enum class Origin { store_https, localhost_http, loopback_http, store_http, other_subdomain };

struct GrantCase {
  const char* name;
  Origin origin;
  bool allowed;
};

void PrintTo(const GrantCase& c, std::ostream* os) {
  *os << c.name;
}

// The store address for a case; its page is served at that address.
std::string store_address(const E2eWorld& world, Origin origin) {
  const std::string port = std::to_string(world.http_port());
  switch (origin) {
    case Origin::store_https:
      return "https://store.wexen.example/library/";
    case Origin::localhost_http:
      return "http://localhost:" + port + "/library/";
    case Origin::loopback_http:
      return "http://127.0.0.1:" + port + "/library/";
    case Origin::store_http:
      return "http://store.wexen.example:" + port + "/library/";
    case Origin::other_subdomain:
      return "https://other.wexen.example/library/";
  }
  return "";
}

class GrantTest : public testing::TestWithParam<GrantCase> {};

TEST_P(GrantTest, DesktopInfoFromPage) {
  WEXEN_E2E_REQUIRE();
  E2eWorld world;
  world.serve("_any", "/library/index.html", store_page(kDesktopInfoScript));
  const std::string address = store_address(world, GetParam().origin);
  std::map<std::string, std::optional<std::string>> env;
  if (GetParam().origin != Origin::store_https) env["WEXEN_STORE_URL"] = address;
  LauncherRun launcher(world, env);

  const auto outcome = world.wait_report("desktop_info");
  ASSERT_TRUE(outcome) << launcher.report();
  if (GetParam().allowed) {
    ASSERT_EQ((*outcome)["ok"], true) << outcome->dump();
    EXPECT_EQ((*outcome)["value"]["appVersion"], "0.1.0");
    EXPECT_EQ((*outcome)["value"]["storeUrl"], address);
  } else {
    EXPECT_EQ(*outcome, (nlohmann::json{{"ok", false},
                                        {"error", "Command desktop_info not allowed by ACL"}}));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Origins, GrantTest,
    testing::Values(GrantCase{"store_over_https", Origin::store_https, true},
                    GrantCase{"localhost_over_http", Origin::localhost_http, true},
                    GrantCase{"loopback_over_http", Origin::loopback_http, true},
                    GrantCase{"store_over_plain_http", Origin::store_http, false},
                    GrantCase{"other_subdomain", Origin::other_subdomain, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The shell's own commands are granted to no page, the store's
// included: subscribing to events, and the opener's command.
TEST(ShellCommands, RefusedForTheStorePage) {
  WEXEN_E2E_REQUIRE();
  E2eWorld world;
  world.serve("store.wexen.example", "/library/index.html", store_page(R"(
    const handlers = window.webkit && window.webkit.messageHandlers;
    await report('handler', {reachable: !!(handlers && handlers.wexen)});
    await report('listen', await outcome(window.wexen.listen('install-progress', () => {})));
    await report('opener', await outcome(
        window.wexen.invoke('open_url', {url: 'https://example.org/'})));
  )"));
  LauncherRun launcher(world);

  // The native handler lives in the bridge's isolated world only.
  const auto handler = world.wait_report("handler");
  ASSERT_TRUE(handler) << launcher.report();
  EXPECT_EQ((*handler)["reachable"], false);
  const auto listen = world.wait_report("listen");
  ASSERT_TRUE(listen) << launcher.report();
  EXPECT_EQ(*listen,
            (nlohmann::json{{"ok", false}, {"error", "Command listen_event not allowed by ACL"}}));
  const auto opener = world.wait_report("opener");
  ASSERT_TRUE(opener);
  EXPECT_EQ(*opener,
            (nlohmann::json{{"ok", false}, {"error", "Command open_url not allowed by ACL"}}));
  EXPECT_TRUE(world.opened().empty());
}

// A frame inside the store's page is another page: it gets no bridge, and a
// call it posts to the top page's bridge is refused.
TEST(FrameCalls, RefusedInsideAllowedPage) {
  WEXEN_E2E_REQUIRE();
  E2eWorld world;
  world.serve("store.wexen.example", "/library/index.html",
              store_page("") + "<iframe src=\"https://store.wexen.example/frame.html\"></iframe>");
  world.serve("store.wexen.example", "/frame.html", R"(<!doctype html><script>
    const hasBridge = typeof window.wexen !== 'undefined';
    window.addEventListener('message', (event) => {
      if (event.data && event.data.__wexen === 'reply') {
        fetch('/report/frame', {method: 'POST',
                                body: JSON.stringify({hasBridge, answer: JSON.parse(event.data.text)})});
      }
    });
    parent.postMessage({__wexen: 'call', id: 1, command: 'desktop_info', args: {}}, '*');
  </script>)");
  LauncherRun launcher(world);

  const auto frame = world.wait_report("frame");
  ASSERT_TRUE(frame) << launcher.report();
  EXPECT_EQ((*frame)["hasBridge"], false);
  EXPECT_EQ((*frame)["answer"],
            (nlohmann::json{{"ok", false}, {"error", "Command desktop_info not allowed by ACL"}}));
}

// The offline page is the launcher's own: its desktop_info call (Retry) is
// allowed, and once the store answers, Retry takes the window there.
TEST(OwnPages, OfflinePageRetryReachesStore) {
  WEXEN_E2E_REQUIRE();
  E2eWorld world;
  world.serve("store.wexen.example", "/library/index.html", store_page(kLoadedScript));
  world.set_head_behaviour({503, 200});
  LauncherRun launcher(world);

  const auto window = launcher.wait_window();
  ASSERT_TRUE(window) << launcher.report();
  ASSERT_TRUE(launcher.wait_page_text(*window, "You're offline"));
  // Tab reaches the first control of the page, the Retry button.
  world.run({"xdotool", "mousemove", "--window", *window, "5", "700", "click", "1"});
  world.run({"xdotool", "key", "--clearmodifiers", "Tab", "Return"});

  const auto loaded = world.wait_report("loaded");
  ASSERT_TRUE(loaded) << launcher.report();
  EXPECT_EQ((*loaded)["href"], "https://store.wexen.example/library/");
}

}  // namespace
}  // namespace wexen::test::e2e
