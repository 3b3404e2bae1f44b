// Which page the window opens on: the store when its probe answers (any
// status below 500), the offline page otherwise; and which address is the
// store's.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "support/e2e/e2e_skip.h"
#include "support/e2e/e2e_world.h"
#include "support/e2e/launcher_run.h"
#include "support/wait.h"

namespace wexen::test::e2e {
namespace {

// How late a give-up may be seen: the launcher's timer thread and the
// server's notice of the closed connection each wait for a turn on the CPU.
constexpr double kGiveUpTolerance = 0.75;

double seconds_since_epoch() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

struct ProbeCase {
  const char* name;
  int head_status;
  bool opens_store;
};

void PrintTo(const ProbeCase& c, std::ostream* os) {
  *os << c.name;
}

class ProbeStatusTest : public testing::TestWithParam<ProbeCase> {};

TEST_P(ProbeStatusTest, WindowOpensOnStoreOnlyBelow500) {
  WEXEN_E2E_REQUIRE();
  E2eWorld world;
  world.serve("store.wexen.example", "/library/index.html", store_page(kLoadedScript));
  world.set_head_behaviour({GetParam().head_status});
  LauncherRun launcher(world);

  const auto window = launcher.wait_window();
  ASSERT_TRUE(window) << launcher.report() << " running=" << launcher.process().running()
                      << " requests=" << world.requests().size() << " root=" << world.root();
  if (GetParam().opens_store) {
    const auto loaded = world.wait_report("loaded");
    ASSERT_TRUE(loaded) << launcher.report();
    EXPECT_EQ((*loaded)["href"], "https://store.wexen.example/library/");
  } else {
    EXPECT_TRUE(launcher.wait_page_text(*window, "You're offline"));
    EXPECT_FALSE(world.has_report("loaded"));
  }
  // The probe is one HEAD to the store address, without a user agent.
  const auto requests = world.requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.front()["method"], "HEAD");
  EXPECT_EQ(requests.front()["path"], "/library/");
  EXPECT_TRUE(requests.front()["user_agent"].is_null());
}

INSTANTIATE_TEST_SUITE_P(Statuses, ProbeStatusTest,
                         testing::Values(ProbeCase{"ok", 200, true},
                                         ProbeCase{"not_found", 404, true},
                                         ProbeCase{"method_not_allowed", 405, true},
                                         ProbeCase{"unavailable", 503, false},
                                         ProbeCase{"server_error", 599, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The probe gives up after 4 seconds: a store that would answer 200 after 5
// counts as unreachable, and the window shows the offline page. The limit is
// about the probe, so it is timed where the probe ends, when the launcher
// hangs up on the server; the window may follow much later on a busy machine.
TEST(StoreProbe, StoreAnsweringAfterFiveSecondsGivesOfflinePageAfterFour) {
  WEXEN_E2E_REQUIRE();
  E2eWorld world;
  world.serve("store.wexen.example", "/library/index.html", store_page(kLoadedScript));
  world.set_head_behaviour({200}, 5.0);
  const double launched = seconds_since_epoch();
  LauncherRun launcher(world);

  const auto window = launcher.wait_window();
  ASSERT_TRUE(window) << launcher.report();
  EXPECT_TRUE(launcher.wait_page_text(*window, "You're offline"));
  EXPECT_FALSE(world.has_report("loaded"));
  std::vector<nlohmann::json> hang_ups;
  ASSERT_TRUE(wait_until([&] {
    hang_ups = world.head_hang_ups();
    return !hang_ups.empty();
  })) << launcher.report();
  ASSERT_EQ(hang_ups.size(), 1u);
  EXPECT_EQ(hang_ups.front()["path"], "/library/");
  // The probe's clock starts after the launch and before its request arrives.
  const double closed = hang_ups.front()["closed"].get<double>();
  EXPECT_GE(closed - launched, 3.9);
  EXPECT_LE(closed - hang_ups.front()["arrived"].get<double>(), 4.0 + kGiveUpTolerance);
}

struct OverrideCase {
  const char* name;
  const char* value;
};

void PrintTo(const OverrideCase& c, std::ostream* os) {
  *os << c.name;
}

class UnusableOverrideTest : public testing::TestWithParam<OverrideCase> {};

// Text that is not an absolute URL is ignored: the default store address is
// probed and loaded.
TEST_P(UnusableOverrideTest, DefaultStoreAddressIsUsed) {
  WEXEN_E2E_REQUIRE();
  E2eWorld world;
  world.serve("store.wexen.example", "/library/index.html", store_page(kLoadedScript));
  LauncherRun launcher(world, {{"WEXEN_STORE_URL", GetParam().value}});

  const auto loaded = world.wait_report("loaded");
  ASSERT_TRUE(loaded) << launcher.report();
  EXPECT_EQ((*loaded)["href"], "https://store.wexen.example/library/");
}

INSTANTIATE_TEST_SUITE_P(Values, UnusableOverrideTest,
                         testing::Values(OverrideCase{"not_a_url", "not a url"},
                                         OverrideCase{"relative", "/library/"},
                                         OverrideCase{"empty", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// A mailto address parses, so it becomes the store address; it has no host
// to probe, so the window opens on the offline page without a HEAD request.
TEST(StoreOverride, MailtoAddressGivesOfflinePage) {
  WEXEN_E2E_REQUIRE();
  E2eWorld world;
  world.serve("store.wexen.example", "/library/index.html", store_page(kLoadedScript));
  LauncherRun launcher(world, {{"WEXEN_STORE_URL", "mailto:store@wexen.example"}});

  const auto window = launcher.wait_window();
  ASSERT_TRUE(window) << launcher.report();
  EXPECT_TRUE(launcher.wait_page_text(*window, "You're offline"));
  for (const auto& request : world.requests()) EXPECT_NE(request["method"], "HEAD");
}

TEST(StoreOverride, LocalDevelopmentServerIsLoaded) {
  WEXEN_E2E_REQUIRE();
  E2eWorld world;
  world.serve("_any", "/dev/index.html", store_page(kLoadedScript));
  const std::string address = "http://localhost:" + std::to_string(world.http_port()) + "/dev/";
  LauncherRun launcher(world, {{"WEXEN_STORE_URL", address}});

  const auto loaded = world.wait_report("loaded");
  ASSERT_TRUE(loaded) << launcher.report();
  EXPECT_EQ((*loaded)["href"], address);
}

// Pictures for a person to look at: the window on the store and on the
// offline page (kept in the build folder).
TEST(Screenshots, StoreAndOfflinePage) {
  WEXEN_E2E_REQUIRE();
  const std::filesystem::path folder = std::filesystem::path(WEXEN_BINARY_DIR) / "e2e-screenshots";
  {
    E2eWorld world;
    world.serve("store.wexen.example", "/library/index.html", store_page(kLoadedScript));
    LauncherRun launcher(world);
    ASSERT_TRUE(world.wait_report("loaded")) << launcher.report();
    const auto window = launcher.wait_window();
    ASSERT_TRUE(window);
    EXPECT_TRUE(world.screenshot(folder / "store.png"));
  }
  {
    E2eWorld world;
    world.set_head_behaviour({503});
    LauncherRun launcher(world);
    const auto window = launcher.wait_window();
    ASSERT_TRUE(window) << launcher.report();
    ASSERT_TRUE(launcher.wait_page_text(*window, "You're offline"));
    // Select-all for reading the text left a selection; click it away.
    world.run({"xdotool", "mousemove", "--window", *window, "5", "700", "click", "1"});
    EXPECT_TRUE(world.screenshot(folder / "offline.png"));
  }
}

}  // namespace
}  // namespace wexen::test::e2e
