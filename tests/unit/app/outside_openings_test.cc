#include "app/outside_openings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wexen::app {
namespace {

// A sequence of what the window sees: "press" (a button or key went down
// in the web view), "top" (the top page saw that press), "open" (a
// navigation asks to open outside, answered by take()).
struct SequenceCase {
  const char* name;
  std::vector<std::string> steps;
  std::vector<bool> openings;  // the answers to the "open" steps, in order
};

void PrintTo(const SequenceCase& c, std::ostream* out) {
  *out << c.name;
}

class Openings : public testing::TestWithParam<SequenceCase> {};

TEST_P(Openings, AtMostOnePerPressThatReachedTheTopPage) {
  OutsideOpenings openings;
  std::vector<bool> answers;
  for (const std::string& step : GetParam().steps) {
    if (step == "press") openings.press();
    if (step == "top") openings.press_reached_top_page();
    if (step == "open") answers.push_back(openings.take());
  }
  EXPECT_EQ(answers, GetParam().openings);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, Openings,
    testing::Values(
        SequenceCase{"nothing_without_a_press", {"open", "open"}, {false, false}},
        SequenceCase{
            "one_per_press", {"press", "top", "open", "open", "open"}, {true, false, false}},
        SequenceCase{
            "each_press_one", {"press", "top", "open", "press", "top", "open"}, {true, true}},
        // A press inside a frame never reaches the top page.
        SequenceCase{"press_in_a_frame", {"press", "open"}, {false}},
        SequenceCase{"frame_press_after_top_press", {"press", "top", "press", "open"}, {false}},
        // The page cannot stand in for the window's own press.
        SequenceCase{"top_page_alone", {"top", "open", "top", "top", "open"}, {false, false}},
        SequenceCase{
            "one_press_confirmed_twice", {"press", "top", "open", "top", "open"}, {true, false}},
        // Unused, it lapses with the next press.
        SequenceCase{
            "unused_lapses", {"press", "top", "press", "top", "open", "open"}, {true, false}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace wexen::app
