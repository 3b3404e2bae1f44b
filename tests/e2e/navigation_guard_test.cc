// Where the window may go from the store's page: the maker's domain and the
// checkout over https load in the window; other web and mail addresses go
// to the system's default program (a fake xdg-open that records them) when
// the player's click asked for them, and the window stays; every other
// scheme is refused without opening anything.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/e2e/e2e_skip.h"
#include "support/e2e/e2e_world.h"
#include "support/e2e/launcher_run.h"
#include "support/wait.h"

namespace wexen::test::e2e {
namespace {

enum class Outcome { loads, opens_outside, refused };

struct NavigationCase {
  const char* name;
  bool local_override;  // the store is a local development server
  const char* target;   // "{port}" stands for the test server's http port
  Outcome outcome;
  const char* lands_on = nullptr;  // the address that loads, when not `target`
};

void PrintTo(const NavigationCase& c, std::ostream* os) {
  *os << c.name;
}

std::string with_port(std::string text, int port) {
  const std::string marker = "{port}";
  if (auto at = text.find(marker); at != std::string::npos) {
    text.replace(at, marker.size(), std::to_string(port));
  }
  return text;
}

class NavigationTest : public testing::TestWithParam<NavigationCase> {};

TEST_P(NavigationTest, FromStorePage) {
  WEXEN_E2E_REQUIRE();
  const NavigationCase& c = GetParam();
  E2eWorld world;
  const std::string target = with_port(c.target, world.http_port());
  // A click on the page tries the navigation; if the page is still there a
  // moment later, it says so. A page that the navigation reaches reports
  // its own address.
  world.serve("_any", "/library/index.html",
              store_page(R"(
    document.addEventListener('click', () => {
      setTimeout(() => report('stayed', {href: location.href}), 1500);
      location.href = )" +
                         nlohmann::json(target).dump() + R"(;
    });
    await report('ready', {href: location.href});)"));
  world.serve("_any", "/arrived.html",
              store_page("await report('arrived', {href: location.href});"));
  std::map<std::string, std::optional<std::string>> env;
  std::string store = "https://store.wexen.example/library/";
  if (c.local_override) {
    store = "http://localhost:" + std::to_string(world.http_port()) + "/library/";
    env["WEXEN_STORE_URL"] = store;
  }
  LauncherRun launcher(world, env);

  ASSERT_TRUE(click_when_ready(world, launcher, 640, 400)) << launcher.report();
  switch (c.outcome) {
    case Outcome::loads: {
      const auto arrived = world.wait_report("arrived");
      ASSERT_TRUE(arrived) << launcher.report();
      EXPECT_EQ((*arrived)["href"], c.lands_on != nullptr ? c.lands_on : target);
      EXPECT_TRUE(world.opened().empty());
      break;
    }
    case Outcome::opens_outside: {
      EXPECT_TRUE(wait_until([&] { return !world.opened().empty(); }));
      EXPECT_EQ(world.opened(), std::vector<std::string>{target});
      const auto stayed = world.wait_report("stayed");
      ASSERT_TRUE(stayed);
      EXPECT_EQ((*stayed)["href"], store);
      EXPECT_FALSE(world.has_report("arrived"));
      break;
    }
    case Outcome::refused: {
      const auto stayed = world.wait_report("stayed");
      ASSERT_TRUE(stayed) << launcher.report();
      EXPECT_EQ((*stayed)["href"], store);
      EXPECT_TRUE(world.opened().empty());
      break;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Targets, NavigationTest,
    testing::Values(
        NavigationCase{"store_host", false, "https://store.wexen.example/arrived.html",
                       Outcome::loads},
        NavigationCase{"bare_domain", false, "https://wexen.example/arrived.html", Outcome::loads},
        NavigationCase{"host_in_capitals", false, "https://STORE.WEXEN.EXAMPLE/arrived.html",
                       Outcome::loads, "https://store.wexen.example/arrived.html"},
        NavigationCase{"checkout", false, "https://checkout.payments.example/arrived.html",
                       Outcome::loads},
        NavigationCase{"domain_text_without_dot", false, "https://evilwexen.example/",
                       Outcome::opens_outside},
        NavigationCase{"other_web_site", false, "https://example.org/", Outcome::opens_outside},
        NavigationCase{"store_host_plain_http", false, "http://store.wexen.example/",
                       Outcome::opens_outside},
        NavigationCase{"localhost_without_override", false, "http://localhost:{port}/arrived.html",
                       Outcome::opens_outside},
        // The launcher's own pages are served under wexen://localhost/ only.
        NavigationCase{"own_pages_host_over_http", true,
                       "http://wexen.localhost:{port}/arrived.html", Outcome::opens_outside},
        NavigationCase{"loopback_with_local_override", true, "http://127.0.0.1:{port}/arrived.html",
                       Outcome::loads},
        NavigationCase{"localhost_https_with_local_override", true,
                       "https://localhost/arrived.html", Outcome::opens_outside},
        NavigationCase{"mail", false, "mailto:help@wexen.example", Outcome::opens_outside},
        NavigationCase{"file", false, "file:///etc/hostname", Outcome::refused},
        NavigationCase{"data", false, "data:text/html,hello", Outcome::refused},
        NavigationCase{"ftp", false, "ftp://files.wexen.example/game.zip", Outcome::refused}),
    [](const auto& info) { return std::string(info.param.name); });

// Links that ask for a new window are cancelled by the page script, whose
// request to the opener is refused: nothing opens and the page stays.
TEST(NewWindowLinks, DoNothing) {
  WEXEN_E2E_REQUIRE();
  E2eWorld world;
  world.serve("store.wexen.example", "/library/index.html", store_page(R"(
    const link = document.createElement('a');
    link.href = 'https://example.org/';
    link.target = '_blank';
    link.textContent = 'elsewhere';
    document.body.append(link);
    link.click();
    setTimeout(() => report('stayed', {href: location.href}), 1500);
  )"));
  LauncherRun launcher(world);

  const auto stayed = world.wait_report("stayed");
  ASSERT_TRUE(stayed) << launcher.report();
  EXPECT_EQ((*stayed)["href"], "https://store.wexen.example/library/");
  EXPECT_TRUE(world.opened().empty());
}

}  // namespace
}  // namespace wexen::test::e2e

namespace wexen::test::e2e {
namespace {

// Frames inside the store's page pass the same guard: a frame of the
// maker's domain loads; a frame of another web site or of a mail address
// stays empty and opens nothing, as only the player's own click on the top
// page may; a frame of a local file is refused.
TEST(FrameNavigation, PassesTheGuard) {
  WEXEN_E2E_REQUIRE();
  E2eWorld world;
  world.serve("store.wexen.example", "/library/index.html", store_page(R"(
    setTimeout(() => report('stayed', {href: location.href}), 1500);
  )") + R"(<iframe src="https://other.wexen.example/frame.html"></iframe>
           <iframe src="https://example.org/frame.html"></iframe>
           <iframe src="mailto:help@wexen.example"></iframe>
           <iframe src="file:///etc/hostname"></iframe>)");
  world.serve("_any", "/frame.html", store_page("await report('frame', {href: location.href});"));
  LauncherRun launcher(world);

  const auto frame = world.wait_report("frame");
  ASSERT_TRUE(frame) << launcher.report();
  EXPECT_EQ((*frame)["href"], "https://other.wexen.example/frame.html");
  ASSERT_TRUE(world.wait_report("stayed"));
  EXPECT_TRUE(world.opened().empty());
}

}  // namespace
}  // namespace wexen::test::e2e
