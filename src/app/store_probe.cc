#include "app/store_probe.h"

#include <chrono>

#include "net/http_client.h"
#include "url/url.h"

namespace wexen::app {

bool probe_store(const std::string& store_url) {
  const auto url = url::parse(store_url);
  if (!url || (url->scheme() != "http" && url->scheme() != "https") || !url->has_host()) {
    return false;
  }
  net::ClientOptions options;
  options.total_timeout = std::chrono::seconds(4);
  auto client = net::HttpClient::create(std::move(options));
  if (!client) return false;
  auto head = client->head(*url);
  if (!head) return false;
  return head->status < 500 || head->status > 599;
}

}  // namespace wexen::app
