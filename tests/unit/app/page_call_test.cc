#include "app/page_call.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/load_library.h"
#include "support/app/queued_tasks.h"
#include "support/temp_dir.h"

namespace wexen::app {
namespace {

using test::app::QueuedTasks;

// A launcher with an empty library, whose page calls run on queued tasks.
class PageCallWorld {
 public:
  explicit PageCallWorld(OwnPagesServed served = OwnPagesServed::app_scheme)
      : calls_(builtin_settings(), served, tasks_, [this] { return services_; }) {
    services_.shared = *load_library_at(dir_.path());
  }

  // Every answer that call() was given, in order; a page that was gone
  // answers nothing.
  std::vector<std::optional<std::string>> answers;

  void call(std::string_view address, std::string_view command, std::string_view args,
            std::optional<std::uint64_t> page_load = std::nullopt) {
    calls_.call(address, page_load.value_or(calls_.page_load()), command, args,
                [this](std::optional<std::string> reply) { answers.push_back(std::move(reply)); });
  }

  QueuedTasks& tasks() { return tasks_; }
  PageCalls& calls() { return calls_; }

 private:
  test::TempDir dir_;
  QueuedTasks tasks_;
  AppServices services_;
  PageCalls calls_;
};

struct CallCase {
  const char* name;
  std::string address;
  std::string command;
  std::string args;
  std::string reply;
  OwnPagesServed served = OwnPagesServed::app_scheme;
};

void PrintTo(const CallCase& c, std::ostream* out) {
  *out << c.name;
}

class PageCall : public testing::TestWithParam<CallCase> {};

TEST_P(PageCall, AnswersWithTheReplyTheBridgeScriptParses) {
  const CallCase& c = GetParam();
  PageCallWorld world(c.served);
  world.call(c.address, c.command, c.args);
  world.tasks().run_all();
  ASSERT_EQ(world.answers.size(), 1u);
  EXPECT_EQ(world.answers[0], c.reply);
}

constexpr const char* kOwnPage = "wexen://localhost/index.html";
constexpr const char* kStorePage = "https://store.wexen.example/library/";

INSTANTIATE_TEST_SUITE_P(
    Cases, PageCall,
    testing::Values(
        CallCase{"own_page", kOwnPage, "installed_games", "{}", R"({"ok":true,"value":[]})"},
        CallCase{"store_page", kStorePage, "install_status", R"({"gameId":"a"})",
                 R"({"ok":true,"value":[]})"},
        CallCase{"own_page_over_local_http", "http://wexen.localhost/index.html", "installed_games",
                 "{}", R"({"ok":true,"value":[]})", OwnPagesServed::app_scheme_and_local_http},
        CallCase{"null_result", kStorePage, "cancel_install", R"({"gameId":"a"})",
                 R"({"ok":true,"value":null})"},
        CallCase{"other_host", "https://evil.example/", "installed_games", "{}",
                 R"({"error":"Command installed_games not allowed by ACL","ok":false})"},
        CallCase{"local_http_where_not_served", "http://wexen.localhost/index.html",
                 "installed_games", "{}",
                 R"({"error":"Command installed_games not allowed by ACL","ok":false})"},
        CallCase{"unreadable_address", "not an address", "installed_games", "{}",
                 R"({"error":"Command installed_games not allowed by ACL","ok":false})"},
        CallCase{"shell_command", kOwnPage, "listen_event", R"({"event":"install-progress"})",
                 R"({"error":"Command listen_event not allowed by ACL","ok":false})"},
        // The grant is checked before the arguments are read.
        CallCase{"refused_with_bad_arguments", "https://evil.example/", "installed_games", "{",
                 R"({"error":"Command installed_games not allowed by ACL","ok":false})"},
        CallCase{"arguments_not_json", kOwnPage, "installed_games", "{",
                 R"({"error":"Invalid arguments","ok":false})"},
        CallCase{
            "missing_argument", kOwnPage, "launch_game", "{}",
            R"({"error":"missing required argument `gameId` of command `launch_game`","ok":false})"},
        CallCase{"command_failure", kOwnPage, "launch_game", R"({"gameId":"a"})",
                 R"({"error":"This game is not installed","ok":false})"},
        CallCase{"arguments_not_an_object", kOwnPage, "installed_games", "[]",
                 R"({"error":"invalid arguments of command `installed_games`: expected an object",)"
                 R"("ok":false})"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PageCalls, RefusalIsAnsweredAtOnceOnTheCallersThread) {
  PageCallWorld world;
  world.call("https://evil.example/", "installed_games", "{}");
  EXPECT_EQ(world.answers.size(), 1u);
  EXPECT_TRUE(world.tasks().idle());
}

TEST(PageCalls, CommandRunsInTheBackgroundAndAnswersOnTheUiThread) {
  PageCallWorld world;
  world.call(kOwnPage, "installed_games", "{}");
  EXPECT_TRUE(world.answers.empty());
  world.tasks().run_background();
  EXPECT_TRUE(world.answers.empty());
  world.tasks().run_ui();
  EXPECT_EQ(world.answers, (std::vector<std::optional<std::string>>{R"({"ok":true,"value":[]})"}));
}

// The window shows another document by the time the answer is ready: the
// answer is dropped, not handed to the next page.
TEST(PageCalls, AnswerForAPageThatHasGoneIsNothing) {
  PageCallWorld world;
  world.call(kOwnPage, "installed_games", "{}");
  world.tasks().run_background();
  world.calls().page_loaded();
  world.tasks().run_ui();
  EXPECT_EQ(world.answers, (std::vector<std::optional<std::string>>{std::nullopt}));

  // The next document's calls are answered.
  world.call(kOwnPage, "installed_games", "{}");
  world.tasks().run_all();
  EXPECT_EQ(world.answers.back(), R"({"ok":true,"value":[]})");
}

TEST(PageCalls, CallFromAnEarlierDocumentIsNotAnswered) {
  PageCallWorld world;
  const std::uint64_t earlier = world.calls().page_load();
  world.calls().page_loaded();
  world.call(kOwnPage, "installed_games", "{}", earlier);
  world.tasks().run_all();
  EXPECT_EQ(world.answers, (std::vector<std::optional<std::string>>{std::nullopt}));
}

// What a page may be sent follows its own listen calls; today no grant
// lets any page listen, so no page is sent an event, own pages included.
TEST(PageCalls, NoPageListensWhileNoGrantAllowsIt) {
  PageCallWorld world(OwnPagesServed::app_scheme_and_local_http);
  for (const char* page : {kOwnPage, "http://wexen.localhost/index.html"}) {
    world.call(page, PageCalls::kListenCommand, R"({"event":"install-progress"})");
  }
  world.tasks().run_all();
  ASSERT_EQ(world.answers.size(), 2u);
  for (const auto& answer : world.answers) {
    ASSERT_TRUE(answer.has_value());
    EXPECT_NE(answer->find(R"("ok":false)"), std::string::npos) << *answer;
  }
  EXPECT_FALSE(world.calls().page_listens("install-progress"));
}

TEST(PageCalls, ReplyTexts) {
  EXPECT_EQ(success_reply(R"({"b":1,"a":2})"), R"({"ok":true,"value":{"b":1,"a":2}})");
  EXPECT_EQ(failure_reply("say \"hi\"\n"), R"({"error":"say \"hi\"\n","ok":false})");
  EXPECT_EQ(failure_reply("\xff"), "{\"error\":\"\xEF\xBF\xBD\",\"ok\":false}");
  EXPECT_EQ(invalid_call_reply(), R"({"error":"Invalid call","ok":false})");
}

}  // namespace
}  // namespace wexen::app
