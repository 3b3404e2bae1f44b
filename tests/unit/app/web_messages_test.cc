#include "app/web_messages.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace wexen::app {
namespace {

struct MessageCase {
  const char* name;
  std::string message;
  std::optional<PostedCall> expected;
};

bool same(const std::optional<PostedCall>& a, const std::optional<PostedCall>& b) {
  if (!a || !b) return a.has_value() == b.has_value();
  return a->id == b->id && a->command == b->command && a->args_text == b->args_text;
}

TEST(WebMessages, ReadsACallAndKeepsItsIdForTheAnswer) {
  const std::vector<MessageCase> cases = {
      {"call", R"({"id":3,"command":"install_status","args":"{\"gameId\":\"a\"}"})",
       PostedCall{"3", "install_status", R"({"gameId":"a"})"}},
      {"args not text", R"({"id":4,"command":"installed_games","args":{}})",
       PostedCall{"4", std::nullopt, ""}},
      {"no command", R"({"id":5,"args":"{}"})", PostedCall{"5", std::nullopt, ""}},
      {"id not a number", R"({"id":"5","command":"installed_games","args":"{}"})", std::nullopt},
      {"no id", R"({"command":"installed_games","args":"{}"})", std::nullopt},
      {"not an object", R"([1,2])", std::nullopt},
      {"not JSON", "installed_games", std::nullopt},
  };
  for (const MessageCase& c : cases) {
    EXPECT_TRUE(same(read_posted_call(c.message), c.expected)) << c.name;
  }
}

TEST(WebMessages, AnswersAndEventsCarryTheirTextsAsStrings) {
  EXPECT_EQ(answer_message("3", R"({"ok":true,"value":[]})"),
            R"({"__wexen":"reply","id":3,"text":"{\"ok\":true,\"value\":[]}"})");
  // A payload that is no JSON still reaches the page as text, never as code.
  EXPECT_EQ(event_message("install-progress", "</script>\""),
            R"({"__wexen":"event","event":"install-progress","text":"</script>\""})");
}

}  // namespace
}  // namespace wexen::app
