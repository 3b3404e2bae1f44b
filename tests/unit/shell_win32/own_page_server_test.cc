// windows.h before every other Windows header.
#include <windows.h>

#include "shell/win32/own_page_server.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/wide_text_win32.h"
#include "webview_fakes.h"

namespace wexen::shell::win32 {
namespace {

using test::handed_text;
using test::Registered;

class FakeView : public test::ICoreWebView2_4Stub {
 public:
  HRESULT STDMETHODCALLTYPE
  AddWebResourceRequestedFilter(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) override {
    filters.push_back(platform::utf8_from_wide(uri));
    contexts.push_back(context);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler* handler,
                           EventRegistrationToken* token) override {
    requested.take(handler, token);
    return S_OK;
  }
  std::vector<std::string> filters;
  std::vector<COREWEBVIEW2_WEB_RESOURCE_CONTEXT> contexts;
  Registered<ICoreWebView2WebResourceRequestedEventHandler> requested;
};

// What the environment was asked to make, the body read from its stream.
struct MadeResponse {
  int status = 0;
  std::string reason;
  std::string headers;
  std::string body;
};

class FakeResponse : public test::ICoreWebView2WebResourceResponseStub {};

class FakeEnvironment : public test::ICoreWebView2EnvironmentStub {
 public:
  HRESULT STDMETHODCALLTYPE
  CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
                            ICoreWebView2WebResourceResponse** response) override {
    MadeResponse made{
        status, platform::utf8_from_wide(reason), platform::utf8_from_wide(headers), {}};
    char buffer[4096];
    ULONG read = 0;
    while (SUCCEEDED(content->Read(buffer, sizeof buffer, &read)) && read > 0) {
      made.body.append(buffer, read);
    }
    responses.push_back(made);
    *response = &response_;
    return S_OK;
  }
  std::vector<MadeResponse> responses;

 private:
  FakeResponse response_;
};

class FakeRequest : public test::ICoreWebView2WebResourceRequestStub {
 public:
  explicit FakeRequest(std::string uri) : uri_(std::move(uri)) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
    *uri = handed_text(uri_);
    return S_OK;
  }

 private:
  std::string uri_;
};

class FakeRequested : public test::ICoreWebView2WebResourceRequestedEventArgsStub {
 public:
  explicit FakeRequested(std::string uri) : request_(std::move(uri)) {}
  HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) override {
    *request = &request_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* response) override {
    answered = response != nullptr;
    return S_OK;
  }
  bool answered = false;

 private:
  FakeRequest request_;
};

constexpr const char* kPolicy = "default-src 'self'";

TEST(OwnPageServer, AsksForEveryRequestUnderTheLocalAddress) {
  FakeEnvironment environment;
  FakeView view;
  OwnPageServer server(&environment, builtin_settings(), kPolicy);
  ASSERT_EQ(server.attach(&view), S_OK);
  EXPECT_EQ(view.filters, std::vector<std::string>{"http://wexen.localhost/*"});
  EXPECT_EQ(view.contexts,
            std::vector<COREWEBVIEW2_WEB_RESOURCE_CONTEXT>{COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL});
  EXPECT_TRUE(view.requested);
}

TEST(OwnPageServer, AnswersEachRequestFromMemoryWithTheSecurityPolicy) {
  struct Case {
    std::string uri;
    int status;
    std::string reason;
    std::string headers;
    std::string body_start;
  };
  const std::vector<Case> cases = {
      {"http://wexen.localhost/", 200, "OK",
       std::string("Content-Security-Policy: ") + kPolicy +
           "\r\nContent-Type: text/html; charset=utf-8",
       "<!"},
      {"http://wexen.localhost/index.html", 200, "OK",
       std::string("Content-Security-Policy: ") + kPolicy +
           "\r\nContent-Type: text/html; charset=utf-8",
       "<!"},
      {"http://wexen.localhost/missing.html", 404, "Not Found", "", ""},
      {"http://wexen.localhost/../index.html/x", 404, "Not Found", "", ""},
  };
  for (const Case& c : cases) {
    FakeEnvironment environment;
    FakeView view;
    OwnPageServer server(&environment, builtin_settings(), kPolicy);
    ASSERT_EQ(server.attach(&view), S_OK);
    FakeRequested requested(c.uri);
    EXPECT_EQ(view.requested->Invoke(&view, &requested), S_OK) << c.uri;
    EXPECT_TRUE(requested.answered) << c.uri;
    ASSERT_EQ(environment.responses.size(), 1u) << c.uri;
    const MadeResponse& made = environment.responses[0];
    EXPECT_EQ(made.status, c.status) << c.uri;
    EXPECT_EQ(made.reason, c.reason) << c.uri;
    EXPECT_EQ(made.headers, c.headers) << c.uri;
    EXPECT_EQ(made.body.substr(0, c.body_start.size()), c.body_start) << c.uri;
    if (c.status != 200) {
      EXPECT_TRUE(made.body.empty()) << c.uri;
    }
  }
}

}  // namespace
}  // namespace wexen::shell::win32
