#include "app/navigation_gate.h"

#include <utility>

#include "app/outside_address.h"
#include "url/url.h"

namespace wexen::app {

NavigationGate::NavigationGate(Settings settings, bool allow_local, OwnPagesServed served,
                               PlayerGestures gestures)
    : settings_(std::move(settings)),
      allow_local_(allow_local),
      served_(served),
      gestures_(gestures) {}

GateDecision NavigationGate::decide(const NavigationRequest& request) {
  using Action = GateDecision::Action;
  if (warm_up_pending_ && !request.redirect && request.url == kWarmUpPage) {
    warm_up_pending_ = false;
    return {Action::allow, {}};
  }
  if (!built_) return {Action::refuse, {}};
  if (start_pending_) {
    start_pending_ = false;
    // Decisions come in the order of the loads: once the start address is
    // decided, the warm-up page can no longer come.
    warm_up_pending_ = false;
    if (!request.redirect) return {Action::allow, {}};
  }
  return guard(request);
}

GateDecision NavigationGate::guard(const NavigationRequest& request) {
  using Action = GateDecision::Action;
  const auto parsed = url::parse(request.url);
  if (!parsed) return {Action::refuse, {}};
  if (request.redirect && aimed_load_) openings_.top_page_navigates(parsed->href());
  aimed_load_ = false;
  switch (decide_navigation(*parsed, allow_local_, settings_, served_)) {
    case NavigationDecision::allow:
      aimed_load_ = request.frame != NavigatingFrame::inner && openings_.aims_at(parsed->href());
      return {Action::allow, {}};
    case NavigationDecision::open_outside:
      // Only what the player asked for leaves the window, once per press:
      // a frame's navigation never does, whatever press came before it, and
      // neither do loads, timers and redirects that no press led to.
      if (players_own(parsed->href(), request)) {
        return {Action::refuse_and_open_outside, outside_address(*parsed)};
      }
      return {Action::refuse, {}};
    case NavigationDecision::refuse:
      return {Action::refuse, {}};
  }
  return {Action::refuse, {}};
}

bool NavigationGate::players_own(const std::string& href, const NavigationRequest& request) {
  if (!request.user_gesture) return false;
  if (gestures_ == PlayerGestures::engine_flag) return request.frame == NavigatingFrame::top;
  return request.frame != NavigatingFrame::inner && openings_.take(href);
}

}  // namespace wexen::app
