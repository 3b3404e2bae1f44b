// windows.h before every other Windows header.
#include <windows.h>

#include "shell/win32/bridge.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/load_library.h"
#include "platform/wide_text_win32.h"
#include "support/app/queued_tasks.h"
#include "support/temp_dir.h"
#include "webview_fakes.h"

namespace wexen::shell::win32 {
namespace {

using test::handed_text;
using test::Registered;

// The web view as far as the bridge uses it: its handlers, and every
// message posted to the page it shows.
class FakeView : public test::ICoreWebView2_4Stub {
 public:
  HRESULT STDMETHODCALLTYPE
  add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler,
                         EventRegistrationToken* token) override {
    return messages.take(handler, token);
  }
  HRESULT STDMETHODCALLTYPE add_ContentLoading(ICoreWebView2ContentLoadingEventHandler* handler,
                                               EventRegistrationToken* token) override {
    return loading.take(handler, token);
  }
  HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR message) override {
    posted.push_back(platform::utf8_from_wide(message));
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
  ULONG STDMETHODCALLTYPE Release() override { return --references; }

  Registered<ICoreWebView2WebMessageReceivedEventHandler> messages;
  Registered<ICoreWebView2ContentLoadingEventHandler> loading;
  std::vector<std::string> posted;
  ULONG references = 1;
};

// One message as the engine reports it: `source` is its record of the
// posting document's address.
class FakeMessage : public test::ICoreWebView2WebMessageReceivedEventArgsStub {
 public:
  FakeMessage(std::string source, std::string json)
      : source_(std::move(source)), json_(std::move(json)) {}
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) override {
    *source = handed_text(source_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* json) override {
    *json = handed_text(json_);
    return S_OK;
  }

 private:
  std::string source_;
  std::string json_;
};

constexpr const char* kOwnPage = "http://wexen.localhost/index.html";
constexpr const char* kStorePage = "https://store.wexen.example/library/";

// A window's bridge on a fake view, with an empty library and queued tasks.
class BridgeWorld {
 public:
  BridgeWorld()
      : calls_(builtin_settings(), app::OwnPagesServed::app_scheme_and_local_http, tasks,
               [this] { return services_; }) {
    services_.shared = *app::load_library_at(dir_.path());
    EXPECT_EQ(bridge_.attach(&view), S_OK);
  }
  void receive(const std::string& source, const std::string& json) {
    FakeMessage message(source, json);
    EXPECT_EQ(view.messages->Invoke(&view, &message), S_OK);
  }
  void new_document() { EXPECT_EQ(view.loading->Invoke(&view, nullptr), S_OK); }

  test::app::QueuedTasks tasks;
  FakeView view;

 private:
  test::TempDir dir_;
  app::AppServices services_;
  app::PageCalls calls_;
  Bridge bridge_{calls_};
};

TEST(Bridge, AnswersEachCallToThePageThatAskedByTheEnginesSource) {
  struct Case {
    const char* name;
    std::string source;
    std::string message;
    std::vector<std::string> posted;
  };
  const std::vector<Case> cases = {
      {"own page calls the table",
       kOwnPage,
       R"({"id":7,"command":"installed_games","args":"{}"})",
       {R"({"__wexen":"reply","id":7,"text":"{\"ok\":true,\"value\":[]}"})"}},
      // The page's own word on its address counts for nothing.
      {"other site claiming to be an own page",
       "https://evil.example/",
       R"({"id":8,"command":"installed_games","args":"{}","href":"http://wexen.localhost/"})",
       {R"({"__wexen":"reply","id":8,"text":"{\"error\":\"Command installed_games not allowed by ACL\",\"ok\":false}"})"}},
      {"no command",
       kOwnPage,
       R"({"id":9,"args":"{}"})",
       {R"({"__wexen":"reply","id":9,"text":"{\"error\":\"Invalid call\",\"ok\":false}"})"}},
      {"no id: no one to answer", kOwnPage, R"({"command":"installed_games","args":"{}"})", {}},
      {"not JSON", kOwnPage, "installed_games", {}},
  };
  for (const Case& c : cases) {
    BridgeWorld world;
    world.receive(c.source, c.message);
    world.tasks.run_all();
    EXPECT_EQ(world.view.posted, c.posted) << c.name;
    EXPECT_EQ(world.view.references, 1u) << c.name;
  }
}

TEST(Bridge, AnswerForAPageThatHasGoneIsDropped) {
  BridgeWorld world;
  world.receive(kOwnPage, R"({"id":1,"command":"installed_games","args":"{}"})");
  world.new_document();
  world.tasks.run_all();
  EXPECT_TRUE(world.view.posted.empty());
  // The new page's own calls are answered.
  world.receive(kOwnPage, R"({"id":2,"command":"installed_games","args":"{}"})");
  world.tasks.run_all();
  ASSERT_EQ(world.view.posted.size(), 1u);
  EXPECT_NE(world.view.posted[0].find(R"("id":2)"), std::string::npos);
  EXPECT_EQ(world.view.references, 1u);
}

TEST(PageEventPoster, PostsEachEventToThePageShownOnTheUiThread) {
  test::app::QueuedTasks tasks;
  FakeView view;
  auto poster = std::make_shared<PageEventPoster>(tasks, [](std::string_view) { return true; });
  poster->emit("install-progress", R"({"gameId":"a"})");  // no view yet: dropped
  tasks.run_all();
  poster->post_to(&view);
  poster->emit("install-progress", R"({"gameId":"b"})");
  EXPECT_TRUE(view.posted.empty());
  tasks.run_all();
  EXPECT_EQ(view.posted,
            std::vector<std::string>{
                R"({"__wexen":"event","event":"install-progress","text":"{\"gameId\":\"b\"}"})"});
  poster->emit("install-progress", "{}");
  poster.reset();  // the window has gone before the event's turn
  tasks.run_all();
  EXPECT_EQ(view.posted.size(), 1u);
  EXPECT_EQ(view.references, 1u);
}

// A page reads whatever the web view is sent: an event it does not listen to
// is never sent, and what it listens to is asked when the event's turn comes.
TEST(PageEventPoster, SendsOnlyEventsThatThePageShownListensTo) {
  test::app::QueuedTasks tasks;
  FakeView view;
  std::string listened = "app-update-available";
  auto poster = std::make_shared<PageEventPoster>(
      tasks, [&listened](std::string_view event) { return event == listened; });
  poster->post_to(&view);
  poster->emit("install-progress", R"({"gameId":"a"})");
  poster->emit("app-update-available", "{}");
  tasks.run_all();
  // Another page is shown before the next event's turn, and it does not
  // listen.
  poster->emit("app-update-available", R"({"late":true})");
  listened.clear();
  tasks.run_all();
  EXPECT_EQ(view.posted, std::vector<std::string>{
                             R"({"__wexen":"event","event":"app-update-available","text":"{}"})"});
}

}  // namespace
}  // namespace wexen::shell::win32
