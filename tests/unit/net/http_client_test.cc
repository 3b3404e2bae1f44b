#include "net/http_client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "net/http_status.h"
#include "platform/os_error.h"
#include "support/links.h"
#include "support/net/https_server.h"
#include "support/os_codes.h"

namespace wexen::net {
namespace {

using namespace std::chrono_literals;
using test::net::generated_body;
using test::net::HttpsServer;

url::Url parse_url(std::string_view text) {
  auto parsed = url::parse(text);
  EXPECT_TRUE(parsed.has_value()) << text;
  return parsed.value_or(url::Url());
}

// What a GET delivered to its handlers.
struct Received {
  Status outcome;
  std::optional<ResponseHead> head;
  std::string body;
  std::size_t pieces = 0;
  std::optional<std::string> error;
};

class HttpClientTest : public testing::Test {
 protected:
  ClientOptions options() const {
    ClientOptions o;
    o.ca_file = server_.ca_file();
    o.connect_to = server_.connect_to();
    return o;
  }

  HttpClient client(ClientOptions o) {
    auto made = HttpClient::create(std::move(o));
    EXPECT_TRUE(made.has_value());
    return std::move(made.value());
  }

  Received get(HttpClient& c, std::string_view address, std::vector<Header> headers = {}) {
    Received r;
    BodyHandlers handlers{.on_head =
                              [&](const ResponseHead& head) {
                                r.head = head;
                                return true;
                              },
                          .on_piece =
                              [&](const BodyPiece& piece) {
                                EXPECT_FALSE(r.error.has_value()) << "a piece after the error";
                                if (!piece) {
                                  r.error = piece.error();
                                  return false;
                                }
                                EXPECT_FALSE(piece->empty());
                                r.body.append(piece->data(), piece->size());
                                ++r.pieces;
                                return true;
                              }};
    r.outcome = c.get(parse_url(address), headers, handlers);
    return r;
  }

  Received get(std::string_view address) {
    HttpClient c = client(options());
    return get(c, address);
  }

  HttpsServer server_;
};

TEST(HttpStatusText, CodeAndRegisteredPhrase) {
  struct Case {
    int status;
    std::string expected;
  };
  for (const Case& c : std::vector<Case>{{200, "200 OK"},
                                         {204, "204 No Content"},
                                         {404, "404 Not Found"},
                                         {308, "308 Permanent Redirect"},
                                         {413, "413 Content Too Large"},
                                         {511, "511 Network Authentication Required"},
                                         {306, "306 <unknown status code>"},
                                         {599, "599 <unknown status code>"}}) {
    EXPECT_EQ(status_text(c.status), c.expected);
  }
}

TEST_F(HttpClientTest, StreamsTheBodyInPiecesAfterTheHead) {
  server_.route("/game.zip", {{"body_size", 3'000'000}});
  const Received r = get("https://cdn.wexen.example/game.zip");
  ASSERT_TRUE(r.outcome.has_value()) << r.outcome.error();
  ASSERT_TRUE(r.head.has_value());
  EXPECT_EQ(r.head->status, 200);
  EXPECT_EQ(r.head->exact_length, 3'000'000u);
  EXPECT_EQ(r.head->url.href(), "https://cdn.wexen.example/game.zip");
  EXPECT_EQ(r.body, generated_body(3'000'000));
  EXPECT_GT(r.pieces, 1u);
  EXPECT_FALSE(r.error.has_value());
}

TEST_F(HttpClientTest, LengthIsExactOnlyWhenDeclaredWithoutTransferCoding) {
  struct Case {
    nlohmann::json route;
    std::optional<std::uint64_t> expected;
  };
  const std::vector<Case> cases{
      {{{"body_size", 1000}}, 1000},
      {{{"body_size", 1000}, {"length", "chunked"}}, std::nullopt},
      {{{"body_size", 1000}, {"length", "close"}}, std::nullopt},
      {{{"status", 204}}, 0},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // Wine's Schannel never reports the server's TLS close: a body that
    // ends with the connection waits forever there.
    if (test::running_under_wine() && cases[i].route.value("length", "") == "close") continue;
    const std::string path = "/case" + std::to_string(i);
    server_.route(path, cases[i].route);
    const Received r = get("https://cdn.wexen.example" + path);
    ASSERT_TRUE(r.outcome.has_value()) << r.outcome.error();
    ASSERT_TRUE(r.head.has_value());
    EXPECT_EQ(r.head->exact_length, cases[i].expected) << cases[i].route.dump();
    EXPECT_EQ(r.body.size(), cases[i].route.value("body_size", 0)) << cases[i].route.dump();
    EXPECT_FALSE(r.error.has_value()) << *r.error;
  }
}

TEST_F(HttpClientTest, FollowsRedirectsThroughThePolicyWithTheChainSoFar) {
  server_.route("/a", {{"redirect", "https://store.wexen.example/b"}, {"status", 301}});
  server_.route("/b", {{"redirect", "c?x=1"}, {"status", 307}});  // relative
  server_.route("/c", {{"redirect", "//cdn.wexen.example/d"}, {"status", 303}});
  server_.route("/d", {{"body", "final"}});
  std::vector<std::pair<std::string, std::size_t>> asked;
  ClientOptions o = options();
  o.redirect_policy = [&](const url::Url& target, std::span<const url::Url> requested) -> Status {
    asked.emplace_back(target.href(), requested.size());
    return {};
  };
  HttpClient c = client(std::move(o));
  const Received r = get(c, "https://cdn.wexen.example/a");
  ASSERT_TRUE(r.outcome.has_value()) << r.outcome.error();
  EXPECT_EQ(r.body, "final");
  EXPECT_EQ(r.head->url.href(), "https://cdn.wexen.example/d");
  const std::vector<std::pair<std::string, std::size_t>> expected{
      {"https://store.wexen.example/b", 1},
      {"https://store.wexen.example/c?x=1", 2},
      {"https://cdn.wexen.example/d", 3}};
  EXPECT_EQ(asked, expected);
}

TEST_F(HttpClientTest, PolicyRefusalIsTheFailure) {
  server_.route("/a", {{"redirect", "http://cdn.wexen.example/b"}});
  ClientOptions o = options();
  o.redirect_policy = [](const url::Url&, std::span<const url::Url>) -> Status {
    return fail("redirect to a host that is not allowed");
  };
  HttpClient c = client(std::move(o));
  const Received r = get(c, "https://cdn.wexen.example/a");
  EXPECT_EQ(r.outcome, fail("redirect to a host that is not allowed"));
  EXPECT_FALSE(r.head.has_value());
}

TEST_F(HttpClientTest, DefaultPolicyFollowsTenRedirects) {
  for (int i = 0; i < 12; ++i) {
    server_.route("/r" + std::to_string(i), {{"redirect", "/r" + std::to_string(i + 1)}});
  }
  server_.route("/r10", {{"body", "ten"}});
  EXPECT_EQ(get("https://cdn.wexen.example/r0").body, "ten");
  EXPECT_EQ(get("https://cdn.wexen.example/r1").body, "ten");
  server_.route("/r10", {{"redirect", "/r11"}});
  server_.route("/r11", {{"body", "eleven"}});
  EXPECT_EQ(get("https://cdn.wexen.example/r0").outcome, fail("too many redirects"));
}

TEST_F(HttpClientTest, WithoutPolicyARedirectIsTheResponse) {
  server_.route("/a", {{"redirect", "/b"}, {"body", "moved"}});
  ClientOptions o = options();
  o.redirect_policy = nullptr;
  HttpClient c = client(std::move(o));
  const Received r = get(c, "https://cdn.wexen.example/a");
  ASSERT_TRUE(r.head.has_value());
  EXPECT_EQ(r.head->status, 302);
  EXPECT_EQ(r.head->header("location"), "/b");
  EXPECT_EQ(r.body, "moved");
}

TEST_F(HttpClientTest, SendsOnlyTheUserAgentAndAskedHeaders) {
  server_.route("/x", {{"body", "x"}});
  auto header_names = [](const nlohmann::json& request) {
    std::vector<std::string> names;
    for (const auto& h : request["headers"]) names.push_back(h[0]);
    return names;
  };
  {
    ClientOptions o = options();
    o.user_agent = "WexenStore/0.1.0";
    HttpClient c = client(std::move(o));
    get(c, "https://cdn.wexen.example/x");
  }
  {
    HttpClient c = client(options());
    get(c, "https://cdn.wexen.example/x", {{"Accept", "application/json"}});
  }
  const auto requests = server_.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(header_names(requests[0]), (std::vector<std::string>{"Host", "User-Agent"}));
  EXPECT_EQ(requests[0]["headers"][1][1], "WexenStore/0.1.0");
  EXPECT_EQ(header_names(requests[1]), (std::vector<std::string>{"Host", "Accept"}));
}

TEST_F(HttpClientTest, HeadReportsStatusAndDeclaredLength) {
  server_.route("/", {{"status", 405}, {"body_size", 77}});
  HttpClient c = client(options());
  const auto head = c.head(parse_url("https://store.wexen.example/"));
  ASSERT_TRUE(head.has_value()) << head.error();
  EXPECT_EQ(head->status, 405);
  EXPECT_EQ(head->exact_length, 77u);
  EXPECT_EQ(server_.requests().at(0)["method"], "HEAD");
}

TEST_F(HttpClientTest, TotalTimeLimitEndsASlowHead) {
  server_.route("/", {{"head_delay", 5}});
  ClientOptions o = options();
  o.total_timeout = 300ms;
  HttpClient c = client(std::move(o));
  EXPECT_EQ(c.head(parse_url("https://store.wexen.example/")),
            fail("timed out waiting for the server"));
}

TEST_F(HttpClientTest, TotalTimeLimitCoversTheWholeRedirectChain) {
  // Each answer alone is well within the limit; the chain is not.
  for (int i = 0; i < 6; ++i) {
    server_.route("/hop" + std::to_string(i),
                  {{"head_delay", 0.2}, {"redirect", "/hop" + std::to_string(i + 1)}});
  }
  server_.route("/hop6", {{"body", "end"}});
  ClientOptions o = options();
  o.total_timeout = 700ms;
  HttpClient c = client(std::move(o));
  // On a loaded machine the limit may run out while a hop is still
  // connecting; either way the chain as a whole was timed.
  auto answer = c.head(parse_url("https://store.wexen.example/hop0"));
  ASSERT_FALSE(answer.has_value());
  EXPECT_THAT(answer.error(), testing::AnyOf(testing::Eq("timed out waiting for the server"),
                                             testing::StartsWith("timed out connecting to ")));
}

TEST_F(HttpClientTest, ReadTimeoutWhileWaitingForTheHeadFailsTheRequest) {
  server_.route("/slow", {{"head_delay", 5}, {"body", "late"}});
  ClientOptions o = options();
  o.read_timeout = 500ms;
  HttpClient c = client(std::move(o));
  const Received r = get(c, "https://cdn.wexen.example/slow");
  EXPECT_EQ(r.outcome, fail("timed out waiting for data"));
}

TEST_F(HttpClientTest, ReadTimeoutRestartsWithEveryPiece) {
  // 6 pieces 300 ms apart: longer in all than the timeout, never one wait.
  server_.route("/paced", {{"body_size", 6000}, {"pace", {{"bytes", 1000}, {"interval", 0.3}}}});
  ClientOptions o = options();
  o.read_timeout = 1000ms;
  HttpClient c = client(std::move(o));
  const Received r = get(c, "https://cdn.wexen.example/paced");
  EXPECT_FALSE(r.error.has_value()) << *r.error;
  EXPECT_EQ(r.body, generated_body(6000));
}

TEST_F(HttpClientTest, BodyErrorsArriveAsTheLastPiece) {
  struct Case {
    nlohmann::json route;
    std::string error;
  };
  const std::vector<Case> cases{
      {{{"body_size", 200000}, {"stall_after", 100000}, {"stall_seconds", 30}},
       "timed out waiting for data"},
      {{{"body_size", 200000}, {"reset_after", 100000}},
       "connection to cdn.wexen.example lost while receiving: Connection reset by peer"},
      {{{"body_size", 200000}, {"close_after", 100000}},
       "the connection closed before the whole response arrived"},
  };
  ClientOptions o = options();
  o.read_timeout = 700ms;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // Under Wine's Schannel a reset reads as libcurl's own "Connection was
    // reset" and a clean TLS close is never seen (it times out): only the
    // stall is the same there.
    if (test::running_under_wine() && i > 0) continue;
    const std::string path = "/case" + std::to_string(i);
    server_.route(path, cases[i].route);
    HttpClient c = client(o);
    const Received r = get(c, "https://cdn.wexen.example" + path);
    EXPECT_TRUE(r.outcome.has_value()) << cases[i].error;
    EXPECT_TRUE(r.head.has_value()) << cases[i].error;
    // A reset also discards what the client had not read yet.
    EXPECT_LE(r.body.size(), 100000u) << cases[i].error;
    EXPECT_EQ(r.body, generated_body(r.body.size())) << cases[i].error;
    EXPECT_EQ(r.error, cases[i].error);
  }
}

TEST_F(HttpClientTest, HandlersMayStopTheTransfer) {
  server_.route("/big", {{"body_size", 10'000'000}});
  HttpClient c = client(options());
  std::size_t pieces = 0;
  const Status outcome = c.get(parse_url("https://cdn.wexen.example/big"), {},
                               {.on_head = [](const ResponseHead&) { return true; },
                                .on_piece =
                                    [&](const BodyPiece& piece) {
                                      EXPECT_TRUE(piece.has_value());
                                      return ++pieces < 3;
                                    }});
  EXPECT_TRUE(outcome.has_value());
  EXPECT_EQ(pieces, 3u);

  bool piece_seen = false;
  const Status at_head = c.get(parse_url("https://cdn.wexen.example/big"), {},
                               {.on_head = [](const ResponseHead&) { return false; },
                                .on_piece = [&](const BodyPiece&) { return piece_seen = true; }});
  EXPECT_TRUE(at_head.has_value());
  EXPECT_FALSE(piece_seen);
}

TEST_F(HttpClientTest, ShouldStopEndsTheRequestWhileNothingArrives) {
  struct Case {
    std::string name;
    nlohmann::json route;
    bool head_arrives;
  };
  const std::vector<Case> cases{
      {"silent-head", {{"head_delay", 20}, {"body", "late"}}, false},
      {"silent-body", {{"body_size", 1000}, {"stall_after", 10}, {"stall_seconds", 20}}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server_.route("/" + c.name, c.route);
    ClientOptions o = options();
    o.read_timeout = 60s;
    // Stops once the request has been running for half a second.
    const auto start = std::chrono::steady_clock::now();
    o.should_stop = [&] { return std::chrono::steady_clock::now() - start >= 500ms; };
    HttpClient client_with_stop = client(o);
    const Received r = get(client_with_stop, "https://cdn.wexen.example/" + c.name);
    // Well before the server's 20 s silence ends.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
    EXPECT_EQ(r.head.has_value(), c.head_arrives);
    EXPECT_FALSE(r.error.has_value()) << *r.error;
    if (c.head_arrives) {
      EXPECT_TRUE(r.outcome.has_value()) << r.outcome.error();
      EXPECT_EQ(r.body, generated_body(10));
    } else {
      ASSERT_FALSE(r.outcome.has_value());
      EXPECT_EQ(r.outcome.error(), "stopped");
    }
  }
}

TEST_F(HttpClientTest, HandlerExceptionsComeOutOfTheCall) {
  server_.route("/big", {{"body_size", 1'000'000}});
  HttpClient c = client(options());
  EXPECT_THROW(c.get(parse_url("https://cdn.wexen.example/big"), {},
                     {.on_head = [](const ResponseHead&) { return true; },
                      .on_piece = [](const BodyPiece&) -> bool { throw std::bad_alloc(); }}),
               std::bad_alloc);
}

TEST_F(HttpClientTest, ConnectionFailuresAreDescribed) {
  // A port that was served a moment ago: nothing listens there now.
  HttpsServer::Options plain;
  plain.tls = false;
  HttpsServer gone(plain);
  const std::uint16_t port = gone.port();
  gone.stop();

  ClientOptions o = options();
  o.connect_to = {{"store.wexen.example:443", "127.0.0.1:" + std::to_string(port)}};
  HttpClient c = client(std::move(o));
  EXPECT_EQ(get(c, "https://store.wexen.example/").outcome,
            fail("could not connect to store.wexen.example: " +
                 platform::os_error_message(test::os_codes().connection_refused)));
}

TEST_F(HttpClientTest, UntrustedCertificateIsRefused) {
  if (test::running_under_wine()) {
    GTEST_SKIP() << "Wine's Schannel accepts a certificate that no trusted CA issued";
  }
  server_.route("/", {{"body", "hello"}});
  ClientOptions o = options();
  o.ca_file.clear();  // the system's trust store does not know the test CA
  HttpClient c = client(std::move(o));
  EXPECT_EQ(get(c, "https://store.wexen.example/").outcome,
            fail("the certificate of store.wexen.example is not trusted: SSL certificate problem: "
                 "unable to get local issuer certificate"));
}

TEST(HttpClientPlain, SpeaksPlainHttpToo) {
  HttpsServer::Options options;
  options.tls = false;
  HttpsServer plain(options);
  plain.route("/page", {{"body", "plain"}});
  ClientOptions o;
  o.connect_to = plain.connect_to();
  auto c = HttpClient::create(std::move(o));
  ASSERT_TRUE(c.has_value());
  std::string body;
  const Status outcome = c->get(parse_url("http://localhost/page"), {},
                                {.on_head = [](const ResponseHead&) { return true; },
                                 .on_piece =
                                     [&](const BodyPiece& piece) {
                                       if (piece) body.append(piece->data(), piece->size());
                                       return piece.has_value();
                                     }});
  EXPECT_TRUE(outcome.has_value());
  EXPECT_EQ(body, "plain");
}

TEST_F(HttpClientTest, OnlyHttpAndHttpsAreSpoken) {
  HttpClient c = client(options());
  EXPECT_EQ(get(c, "ftp://store.wexen.example/file").outcome,
            fail("the address is not http or https"));
}

}  // namespace
}  // namespace wexen::net
