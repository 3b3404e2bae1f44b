#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "net/redirect_policy.h"
#include "url/url.h"

namespace wexen::net {

using Header = std::pair<std::string, std::string>;

struct ClientOptions {
  // Sent as User-Agent; none at all when absent.
  std::optional<std::string> user_agent;
  // Limit for establishing one connection (TCP and TLS); absent: libcurl's own.
  std::optional<std::chrono::milliseconds> connect_timeout;
  // Limit for any single wait for data once the request is sent: the response
  // head or the next piece of the body. It restarts whenever bytes arrive.
  std::optional<std::chrono::milliseconds> read_timeout;
  // Limit for a whole request, connection, redirects and body included
  // (short probes).
  std::optional<std::chrono::milliseconds> total_timeout;
  // Asked before every redirect is followed; redirects are followed by this
  // client, never by libcurl, so that each target can be checked.
  RedirectPolicy redirect_policy = follow_redirects_up_to(10);
  // Largest piece handed to the body callback, bytes; 0 = libcurl's default.
  std::size_t receive_buffer_bytes = 0;
  // When given, asked at least every 100 ms while a request runs, whatever
  // the server does (connecting, waiting for the head, between pieces).
  // Returning true ends the request at once: it then fails with "stopped"
  // when no head had arrived yet; a GET whose head had arrived succeeds.
  std::function<bool()> should_stop;

  // Test hooks; production leaves both empty. A CA bundle trusted instead of
  // the system's, and "host:port" -> "address:port" overrides of where a
  // connection goes (the TLS name and Host header stay those of the URL).
  std::filesystem::path ca_file;
  std::map<std::string, std::string> connect_to;
};

// The final (non-redirect) response's head.
struct ResponseHead {
  int status = 0;
  url::Url url;  // the address that answered, after redirects
  // The body's length when it is known exactly: declared by Content-Length
  // without a transfer coding (this client never decodes content), or 0 for
  // responses that cannot carry a body. For HEAD, the declared length.
  std::optional<std::uint64_t> exact_length;
  std::vector<Header> headers;  // as received, names as the server wrote them

  // The first header of that name (case-insensitive), if any.
  std::optional<std::string> header(std::string_view name) const;
};

// One piece of a response body (never empty), or the description of the
// error that ended the body early.
using BodyPiece = std::expected<std::span<const char>, std::string>;

struct BodyHandlers {
  // The final response's head, once. Return false to end the transfer here.
  std::function<bool(const ResponseHead&)> on_head;
  // Each piece in arrival order, then at most one error. Return false to stop.
  std::function<bool(const BodyPiece&)> on_piece;
};

// An HTTP(S) client for one job: a download, a probe, a manifest fetch.
// Not for use from two threads at once; build one per job and drop it.
class HttpClient {
 public:
  // Fails with a one-line description when libcurl cannot be set up.
  static Result<HttpClient> create(ClientOptions options);

  HttpClient(HttpClient&&) noexcept;
  HttpClient& operator=(HttpClient&&) noexcept;
  ~HttpClient();

  // GET, streaming the body to `handlers`. Fails, with a one-line
  // description, only when no final response head arrived (connection, TLS,
  // timeouts, a redirect refused by the policy). Once the head was delivered
  // it succeeds: errors reading the body arrive as the last piece.
  Status get(const url::Url& url, const std::vector<Header>& headers, const BodyHandlers& handlers);

  // HEAD: the final response's head, or a one-line description of the failure.
  Result<ResponseHead> head(const url::Url& url, const std::vector<Header>& headers = {});

 private:
  struct Impl;
  explicit HttpClient(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace wexen::net
