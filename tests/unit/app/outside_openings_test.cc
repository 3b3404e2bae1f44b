#include "app/outside_openings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wexen::app {
namespace {

// A sequence of what the window sees: "press" (a button or key went down
// in the web view), "top" / "top <address>" (the top document saw that
// press, on nothing or on a link or form for the address; "topf" when a
// frame held the focus until then), "nav <address>"
// (the top document started a navigation there), "open <address>" (a
// navigation asks to open there outside, answered by take()).
struct SequenceCase {
  const char* name;
  std::vector<std::string> steps;
  std::vector<bool> openings;  // the answers to the "open" steps, in order
};

void PrintTo(const SequenceCase& c, std::ostream* out) {
  *out << c.name;
}

class Openings : public testing::TestWithParam<SequenceCase> {};

TEST_P(Openings, AtMostOnePerPressThatReachedTheTopPageForWhatItAimedAt) {
  OutsideOpenings openings;
  std::vector<bool> answers;
  for (const std::string& step : GetParam().steps) {
    const auto space = step.find(' ');
    const std::string verb = step.substr(0, space);
    const std::string address = space == std::string::npos ? "" : step.substr(space + 1);
    if (verb == "press") openings.press();
    if (verb == "top") openings.press_reached_top_page(address, false);
    if (verb == "topf") openings.press_reached_top_page(address, true);
    if (verb == "nav") openings.top_page_navigates(address);
    if (verb == "open") answers.push_back(openings.take(address));
  }
  EXPECT_EQ(answers, GetParam().openings);
}

constexpr const char* kA = "https://example.org/a";
constexpr const char* kB = "https://example.org/b";
constexpr const char* kMail = "mailto:help@wexen.example?subject=Refund";

std::string step(const char* verb, const char* address) {
  return std::string(verb) + " " + address;
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, Openings,
    testing::Values(
        SequenceCase{
            "nothing_without_a_press", {step("open", kA), step("open", kA)}, {false, false}},
        SequenceCase{
            "link_press_opens_its_address", {"press", step("top", kA), step("open", kA)}, {true}},
        SequenceCase{"script_navigation_after_a_press",
                     {"press", "top", step("nav", kA), step("open", kA)},
                     {true}},
        SequenceCase{"one_per_press",
                     {"press", step("top", kA), step("open", kA), step("nav", kB), step("open", kB),
                      step("nav", kA), step("open", kA)},
                     {true, false, false}},
        SequenceCase{"each_press_one",
                     {"press", step("top", kA), step("open", kA), "press", step("top", kB),
                      step("open", kB)},
                     {true, true}},
        // Addresses are compared parsed.
        SequenceCase{"same_address_written_otherwise",
                     {"press", step("top", "HTTPS://Example.org:443/a"), step("open", kA)},
                     {true}},
        // A press inside a frame never reaches the top page.
        SequenceCase{"press_in_a_frame", {"press", step("open", kA)}, {false}},
        SequenceCase{"frame_press_after_top_press",
                     {"press", step("top", kA), "press", step("open", kA)},
                     {false}},
        // A frame that navigates after the player's press on the top page
        // (its blur handler, say) asks for an address that press did not
        // aim at: refused, and the press stays for what the page asks.
        SequenceCase{"frame_cannot_spend_the_top_press",
                     {"press", step("top", kA), step("open", kB), step("open", kA)},
                     {false, true}},
        SequenceCase{
            "press_on_nothing_aims_at_nothing", {"press", "top", step("open", kB)}, {false}},
        // The page cannot stand in for the window's own press.
        SequenceCase{"top_page_alone",
                     {step("top", kA), step("open", kA), step("nav", kA), step("open", kA)},
                     {false, false}},
        SequenceCase{"navigation_before_the_press",
                     {step("nav", kA), "press", "top", step("open", kA)},
                     {false}},
        SequenceCase{
            "one_press_confirmed_twice",
            {"press", step("top", kA), step("open", kA), step("top", kA), step("open", kA)},
            {true, false}},
        // Unused, it lapses with the next press.
        SequenceCase{"unused_lapses",
                     {"press", step("top", kA), "press", step("top", kB), step("open", kA),
                      step("open", kB)},
                     {false, true}},
        // The top document's navigations to mail addresses are not
        // announced: one may open after a press that took the focus from
        // no frame; a frame that had it could navigate in its blur handler.
        SequenceCase{"mail_after_a_press_on_the_page",
                     {"press", "top", step("open", kMail), step("open", kMail)},
                     {true, false}},
        SequenceCase{"mail_after_a_press_that_left_a_frame",
                     {"press", "topf", step("open", kMail)},
                     {false}},
        SequenceCase{"mail_link_after_a_press_that_left_a_frame",
                     {"press", step("topf", kMail), step("open", kMail)},
                     {true}},
        SequenceCase{"web_address_needs_its_aim_also_without_frames",
                     {"press", "top", step("open", kA)},
                     {false}},
        SequenceCase{"frame_blur_after_a_press_that_left_it",
                     {"press", "topf", step("open", kB), step("nav", kA), step("open", kA)},
                     {false, true}},
        SequenceCase{
            "unreadable_address", {"press", "top", step("nav", ""), step("open", "")}, {false}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace wexen::app
