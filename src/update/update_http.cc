#include "update/update_http.h"

#include <chrono>

#include "base/version.h"
#include "net/http_client.h"
#include "url/url.h"

namespace wexen::update {
namespace {

using namespace std::chrono_literals;

// A server that stops answering must not hold a check or an install for
// ever; a slow but moving download is never cut off.
constexpr auto kConnectTimeout = 30s;
constexpr auto kIdleTimeout = 60s;

}  // namespace

std::string updater_user_agent() {
  return "WexenStore-Updater/" + std::string(kAppVersion);
}

namespace {

// Takes a body piece knowing the answer's status.
using StatusSink = std::function<Status(int status, std::span<const std::uint8_t> piece)>;

// One GET whose pieces go to `on_piece` while it returns success.
Result<int> get(std::string_view address, std::string_view accept, const UpdateHttpOptions& options,
                const StatusSink& on_piece) {
  const std::optional<url::Url> target = url::parse(address);
  if (!target) return fail("The update address is not a valid URL: " + std::string(address));

  net::ClientOptions client_options;
  client_options.user_agent = updater_user_agent();
  client_options.connect_timeout = kConnectTimeout;
  client_options.read_timeout = kIdleTimeout;
  client_options.ca_file = options.ca_file;
  client_options.connect_to = options.connect_to;
  WEXEN_TRY(client, net::HttpClient::create(std::move(client_options)));

  int status = 0;
  bool skipped = false;
  std::optional<std::string> body_error;
  net::BodyHandlers handlers;
  // Only a success's body is what was asked for; an error page, however
  // large, is left unread and the transfer ends at its head.
  handlers.on_head = [&status, &skipped](const net::ResponseHead& head) {
    status = head.status;
    skipped = status < 200 || status > 299;
    return !skipped;
  };
  handlers.on_piece = [&](const net::BodyPiece& piece) {
    if (!piece) {
      body_error = piece.error();
      return false;
    }
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(piece->data()),
                                              piece->size());
    if (auto taken = on_piece(status, bytes); !taken) {
      body_error = taken.error();
      return false;
    }
    return true;
  };
  auto sent = client->get(*target, {{"Accept", std::string(accept)}}, handlers);
  if (skipped) return status;
  // A piece refused by the sink ends the transfer; its reason is the result.
  if (body_error) return fail(*body_error);
  if (!sent) return fail(sent.error());
  return status;
}

}  // namespace

Result<HttpAnswer> http_get(std::string_view address, std::string_view accept,
                            const UpdateHttpOptions& options, const BodyLimit& limit) {
  HttpAnswer answer;
  WEXEN_TRY(status,
            get(address, accept, options, [&](int, std::span<const std::uint8_t> piece) -> Status {
              if (piece.size() > limit.bytes - answer.body.size()) {
                return fail(std::string(limit.too_large_message));
              }
              answer.body.insert(answer.body.end(), piece.begin(), piece.end());
              return {};
            }));
  answer.status = *status;
  return answer;
}

Result<int> http_get_to(std::string_view address, std::string_view accept,
                        const UpdateHttpOptions& options, const BodySink& sink) {
  return get(address, accept, options,
             [&](int, std::span<const std::uint8_t> piece) -> Status { return sink(piece); });
}

}  // namespace wexen::update
