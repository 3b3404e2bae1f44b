// A command's answer goes back only to the page that asked. When the window
// has moved on while a command still runs, the next page (of the store, or
// of the payment checkout) never sees that answer, and its own call with
// the same number gets its own answer.
#include <gtest/gtest.h>

#include <string>

#include "support/e2e/e2e_skip.h"
#include "support/e2e/e2e_world.h"
#include "support/e2e/launcher_run.h"

namespace wexen::test::e2e {
namespace {

// The update check asks the update server, which here answers after two
// seconds: long enough for the page to leave before the answer is ready.
constexpr const char* kManifestPath = "/downloads/store/latest.json";

struct NextPageCase {
  const char* name;
  const char* next_page;  // where the store page goes while its call runs
  nlohmann::json own_answer;
};

void PrintTo(const NextPageCase& c, std::ostream* os) {
  *os << c.name;
}

// The next page records every answer the bridge posts to it from its very
// start, makes its own first call, and reports once the first page's answer
// has long been ready (its "/later" is answered after four seconds).
std::string next_page() {
  return R"(<!doctype html><html><head><meta charset="utf-8"><script>
const answers = [];
window.addEventListener('message', (event) => {
  if (event.data && event.data.__wexen === 'reply') answers.push(event.data);
});
window.addEventListener('load', async () => {
  let own;
  try { own = {ok: true, value: (await window.wexen.invoke('desktop_info', {})).appVersion}; }
  catch (error) { own = {ok: false, error}; }
  await fetch('/later');
  await fetch('/report/next', {method: 'POST',
                               body: JSON.stringify({href: location.href, own, answers})});
});
</script></head><body>Next page</body></html>)";
}

class AnswerAfterNavigation : public testing::TestWithParam<NextPageCase> {};

TEST_P(AnswerAfterNavigation, ReachesOnlyThePageThatAsked) {
  WEXEN_E2E_REQUIRE();
  const NextPageCase& c = GetParam();
  E2eWorld world;
  world.delay_get(kManifestPath, 2);
  world.delay_get("/later", 4);
  world.serve("store.wexen.example", "/library/index.html", store_page(R"(
    window.wexen.invoke('check_app_update', {}).catch(() => {});
    await report('asked', {});
    location.href = )" + nlohmann::json(c.next_page).dump() + ";"));
  world.serve("_any", "/next.html", next_page());
  LauncherRun launcher(world);

  const auto next = world.wait_report("next");
  ASSERT_TRUE(next) << launcher.report();
  EXPECT_EQ((*next)["href"], c.next_page);
  EXPECT_EQ((*next)["own"], c.own_answer);
  // Only the answer to its own call, numbered 1 as the first page's was.
  ASSERT_EQ((*next)["answers"].size(), 1u) << next->dump();
  EXPECT_EQ((*next)["answers"][0]["id"], 1);
  // The first page's call did run: the update server was asked.
  bool asked = false;
  for (const auto& request : world.requests()) asked |= request["path"] == kManifestPath;
  EXPECT_TRUE(asked);
}

INSTANTIATE_TEST_SUITE_P(
    NextPages, AnswerAfterNavigation,
    testing::Values(NextPageCase{"store_page",
                                 "https://store.wexen.example/next.html",
                                 {{"ok", true}, {"value", "0.1.0"}}},
                    NextPageCase{
                        "checkout",
                        "https://checkout.payments.example/next.html",
                        {{"ok", false}, {"error", "Command desktop_info not allowed by ACL"}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace wexen::test::e2e
