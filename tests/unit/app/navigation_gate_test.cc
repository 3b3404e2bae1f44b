#include "app/navigation_gate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wexen::app {
namespace {

using Action = GateDecision::Action;
constexpr auto kTop = NavigatingFrame::top;
constexpr auto kInner = NavigatingFrame::inner;
constexpr auto kUnknown = NavigatingFrame::unknown;

// A gate whose window is built and whose start address has loaded.
NavigationGate running_gate(bool allow_local = false,
                            OwnPagesServed served = OwnPagesServed::app_scheme) {
  NavigationGate gate(builtin_settings(), allow_local, served);
  gate.window_built();
  (void)gate.decide({"https://store.wexen.example/library/", kTop, false, false});
  return gate;
}

// One navigation after a press of the player's on the top page that aimed
// at `aim` (nothing pressed when `pressed` is false).
struct GateCase {
  const char* name;
  std::string url;
  NavigatingFrame frame;
  bool user_gesture;
  bool pressed;
  std::string aim;
  GateDecision expected;
  bool allow_local = false;
};

void PrintTo(const GateCase& c, std::ostream* out) {
  *out << c.name;
}

class Gate : public testing::TestWithParam<GateCase> {};

TEST_P(Gate, Decides) {
  const GateCase& c = GetParam();
  NavigationGate gate = running_gate(c.allow_local);
  if (c.pressed) {
    gate.openings().press();
    gate.openings().press_reached_top_page(c.aim, false);
  }
  EXPECT_EQ(gate.decide({c.url, c.frame, false, c.user_gesture}), c.expected);
}

const GateDecision kAllow{Action::allow, {}};
const GateDecision kRefuse{Action::refuse, {}};
GateDecision outside(std::string text) {
  return {Action::refuse_and_open_outside, std::move(text)};
}

constexpr const char* kElsewhere = "https://example.org/page";

INSTANTIATE_TEST_SUITE_P(
    Cases, Gate,
    testing::Values(
        // What loads in the window, whoever asks.
        GateCase{"store_top", "https://store.wexen.example/x", kTop, false, false, "", kAllow},
        GateCase{"store_frame", "https://store.wexen.example/x", kInner, false, false, "", kAllow},
        GateCase{"own_page", "wexen://localhost/index.html", kUnknown, false, false, "", kAllow},
        GateCase{"about_blank_frame", "about:blank", kInner, false, false, "", kAllow},
        GateCase{"checkout", "https://checkout.payments.example/pay", kTop, true, true, "", kAllow},
        GateCase{"local_dev_on", "http://localhost:3000/", kTop, false, false, "", kAllow, true},
        // Never, whoever asks.
        GateCase{"file", "file:///etc/passwd", kTop, true, true, "file:///etc/passwd", kRefuse},
        GateCase{"javascript", "javascript:alert(1)", kTop, true, true, "", kRefuse},
        GateCase{"unreadable", "https://exa mple.org/", kTop, true, true, "", kRefuse},
        GateCase{"local_dev_off", "http://localhost:3000/", kTop, false, false, "", kRefuse},
        // Web and mail addresses open outside only when the player's press
        // on the top page asked for them.
        GateCase{"aimed_link", kElsewhere, kTop, true, true, kElsewhere, outside(kElsewhere)},
        GateCase{"aimed_link_frame_unknown", kElsewhere, kUnknown, true, true, kElsewhere,
                 outside(kElsewhere)},
        GateCase{"http_store_aimed", "http://store.wexen.example/", kTop, true, true,
                 "http://store.wexen.example/", outside("http://store.wexen.example/")},
        GateCase{"no_gesture", kElsewhere, kTop, false, true, kElsewhere, kRefuse},
        GateCase{"no_press", kElsewhere, kTop, true, false, "", kRefuse},
        GateCase{"not_aimed", kElsewhere, kTop, true, true, "https://example.org/other", kRefuse},
        // A frame never spends the top page's press, even on its address.
        GateCase{"frame_after_top_press", kElsewhere, kInner, true, true, kElsewhere, kRefuse},
        GateCase{"frame_mail_after_top_press", "mailto:a@wexen.example", kInner, true, true, "",
                 kRefuse},
        // Mail addresses keep only their recipients, cc, subject and body.
        GateCase{"mail", "mailto:a@wexen.example?attach=/etc/passwd&subject=Hi", kTop, true, true,
                 "", outside("mailto:a@wexen.example?subject=Hi")},
        GateCase{"mail_without_gesture", "mailto:a@wexen.example", kTop, false, true, "", kRefuse}),
    [](const auto& info) { return std::string(info.param.name); });

// The player clicks a frame, then the top page; the frame, losing the
// focus, navigates itself elsewhere while the click is handled. Nothing of
// the frame's opens; the page's own navigation after that click does.
TEST(NavigationGate, FrameNavigatingAfterThePlayersPressOnTheTopPageOpensNothing) {
  NavigationGate gate = running_gate();
  gate.openings().press();  // in the frame: never reaches the top page
  EXPECT_EQ(gate.decide({"https://evil.example/1", kUnknown, false, true}), kRefuse);
  gate.openings().press();  // on the top page
  gate.openings().press_reached_top_page("", true);
  EXPECT_EQ(gate.decide({"https://evil.example/2", kUnknown, false, true}), kRefuse);
  EXPECT_EQ(gate.decide({"mailto:spy@evil.example", kUnknown, false, true}), kRefuse);
  gate.openings().top_page_navigates("https://example.org/from-page");
  EXPECT_EQ(gate.decide({"https://example.org/from-page", kUnknown, false, true}),
            outside("https://example.org/from-page"));
}

// The player's link leads to an address of the store that redirects
// elsewhere: where the redirect leads opens, as the link would have.
TEST(NavigationGate, RedirectOfAnAimedLoadOpensOutside) {
  NavigationGate gate = running_gate();
  gate.openings().press();
  gate.openings().press_reached_top_page("https://store.wexen.example/go", false);
  EXPECT_EQ(gate.decide({"https://store.wexen.example/go", kTop, false, true}), kAllow);
  EXPECT_EQ(gate.decide({kElsewhere, kTop, true, true}), outside(kElsewhere));

  // A redirect of a load that no press aimed at opens nothing.
  gate.openings().press();
  gate.openings().press_reached_top_page("https://store.wexen.example/aimed", false);
  EXPECT_EQ(gate.decide({"https://store.wexen.example/other", kTop, false, true}), kAllow);
  EXPECT_EQ(gate.decide({kElsewhere, kTop, true, true}), kRefuse);
  // Nor one that a frame's load of the aimed address leads to.
  EXPECT_EQ(gate.decide({"https://store.wexen.example/aimed", kInner, false, true}), kAllow);
  EXPECT_EQ(gate.decide({kElsewhere, kInner, true, true}), kRefuse);
}

// A web view without a script world of the launcher's own: only the
// engine's gesture flag on the top document's navigations lets an address
// out, and what the page reports of presses counts for nothing.
struct EngineFlagCase {
  const char* name;
  std::string url;
  NavigatingFrame frame;
  bool user_gesture;
  bool page_reports_press;
  GateDecision expected;
};

void PrintTo(const EngineFlagCase& c, std::ostream* out) {
  *out << c.name;
}

class EngineFlag : public testing::TestWithParam<EngineFlagCase> {};

TEST_P(EngineFlag, Decides) {
  const EngineFlagCase& c = GetParam();
  NavigationGate gate(builtin_settings(), false, OwnPagesServed::app_scheme_and_local_http,
                      PlayerGestures::engine_flag);
  gate.window_built();
  (void)gate.decide({"https://store.wexen.example/library/", kTop, false, false});
  if (c.page_reports_press) {
    gate.openings().press();
    gate.openings().press_reached_top_page(c.url, false);
  }
  EXPECT_EQ(gate.decide({c.url, c.frame, false, c.user_gesture}), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EngineFlag,
    testing::Values(
        EngineFlagCase{"top_gesture", kElsewhere, kTop, true, false, outside(kElsewhere)},
        EngineFlagCase{"top_no_gesture", kElsewhere, kTop, false, false, kRefuse},
        EngineFlagCase{"page_reported_press_no_gesture", kElsewhere, kTop, false, true, kRefuse},
        EngineFlagCase{"frame_gesture", kElsewhere, kInner, true, false, kRefuse},
        EngineFlagCase{"unknown_frame_gesture", kElsewhere, kUnknown, true, false, kRefuse},
        EngineFlagCase{"mail_top_gesture", "mailto:a@wexen.example?attach=/etc/passwd", kTop, true,
                       false, outside("mailto:a@wexen.example")},
        EngineFlagCase{"file_top_gesture", "file:///C:/Windows/win.ini", kTop, true, false,
                       kRefuse},
        EngineFlagCase{"own_page_local_http", "http://wexen.localhost/index.html", kTop, false,
                       false, kAllow},
        EngineFlagCase{"store", "https://store.wexen.example/x", kInner, false, false, kAllow}),
    [](const auto& info) { return std::string(info.param.name); });

// Before the window, only the warm-up page loads; the start address loads
// as it is, then every navigation passes the guard, redirects included.
struct StartCase {
  const char* name;
  bool warm_up;
  std::vector<std::pair<std::string, bool>> navigations;  // address, redirect
  std::vector<Action> expected;
};

void PrintTo(const StartCase& c, std::ostream* out) {
  *out << c.name;
}

class Start : public testing::TestWithParam<StartCase> {};

TEST_P(Start, Decides) {
  const StartCase& c = GetParam();
  NavigationGate gate(builtin_settings(), false, OwnPagesServed::app_scheme);
  if (c.warm_up) gate.expect_warm_up();
  std::vector<Action> actions;
  for (const auto& [address, redirect] : c.navigations) {
    if (address == "build") {
      gate.window_built();
      continue;
    }
    actions.push_back(gate.decide({address, kTop, redirect, false}).action);
  }
  EXPECT_EQ(actions, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Start,
    testing::Values(
        StartCase{"warm_up_once",
                  true,
                  {{"about:blank", false}, {"about:blank", false}},
                  {Action::allow, Action::refuse}},
        StartCase{"nothing_before_the_window",
                  false,
                  {{"https://store.wexen.example/", false}, {"about:blank", false}},
                  {Action::refuse, Action::refuse}},
        StartCase{"start_address_as_it_is",
                  true,
                  {{"about:blank", false}, {"build", false}, {"https://elsewhere.example/", false}},
                  {Action::allow, Action::allow}},
        StartCase{"after_the_start_the_guard_decides",
                  true,
                  {{"build", false},
                   {"https://store.wexen.example/", false},
                   {"about:blank", false},
                   {"https://elsewhere.example/", false}},
                  {Action::allow, Action::allow, Action::refuse}},
        StartCase{"redirect_of_the_start_is_guarded",
                  false,
                  {{"build", false}, {"file:///etc/passwd", true}, {"file:///etc/passwd", false}},
                  {Action::refuse, Action::refuse}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace wexen::app
