#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace wexen::update {

// Test hooks for the updater's requests; the launcher leaves both empty.
struct UpdateHttpOptions {
  std::filesystem::path ca_file;                  // trusted instead of the system's CAs
  std::map<std::string, std::string> connect_to;  // "host:port" -> "address:port"
};

struct HttpAnswer {
  int status = 0;
  std::vector<std::uint8_t> body;
};

// The user agent of the updater's requests.
std::string updater_user_agent();

// One GET with its own client, asking for `accept`, the whole body kept in
// memory. Fails only when no answer came (network, TLS, a broken body);
// every status is an answer.
Result<HttpAnswer> http_get(std::string_view address, std::string_view accept,
                            const UpdateHttpOptions& options);

}  // namespace wexen::update
