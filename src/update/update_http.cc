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

Result<HttpAnswer> http_get(std::string_view address, std::string_view accept,
                            const UpdateHttpOptions& options) {
  const std::optional<url::Url> target = url::parse(address);
  if (!target) return fail("The update address is not a valid URL: " + std::string(address));

  net::ClientOptions client_options;
  client_options.user_agent = updater_user_agent();
  client_options.connect_timeout = kConnectTimeout;
  client_options.read_timeout = kIdleTimeout;
  client_options.ca_file = options.ca_file;
  client_options.connect_to = options.connect_to;
  auto client = net::HttpClient::create(std::move(client_options));
  if (!client) return fail(client.error());

  HttpAnswer answer;
  std::optional<std::string> body_error;
  net::BodyHandlers handlers;
  handlers.on_head = [&answer](const net::ResponseHead& head) {
    answer.status = head.status;
    return true;
  };
  handlers.on_piece = [&answer, &body_error](const net::BodyPiece& piece) {
    if (!piece) {
      body_error = piece.error();
      return false;
    }
    answer.body.insert(answer.body.end(), piece->begin(), piece->end());
    return true;
  };
  if (auto sent = client->get(*target, {{"Accept", std::string(accept)}}, handlers); !sent) {
    return fail(sent.error());
  }
  if (body_error) return fail(*body_error);
  return answer;
}

}  // namespace wexen::update
