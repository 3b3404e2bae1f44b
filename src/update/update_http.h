#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <span>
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

// The most of a body that is kept in memory, and the message when an
// answer brings more.
struct BodyLimit {
  std::size_t bytes;
  std::string_view too_large_message;
};

// One GET with its own client, asking for `accept`, the body of a 2xx answer
// kept in memory up to `limit`; the body of any other status is not read
// (the answer's body is then empty). Fails when no answer came (network,
// TLS, a broken body) or a 2xx body is larger than the limit; every status
// is an answer.
Result<HttpAnswer> http_get(std::string_view address, std::string_view accept,
                            const UpdateHttpOptions& options, const BodyLimit& limit);

// Receives a body piece by piece; a failure stops the transfer and is the
// request's result.
using BodySink = std::function<Status(std::span<const std::uint8_t> piece)>;

// One GET with its own client whose body, when the status is 2xx, goes to
// `sink` as it arrives, never kept whole. Returns the status.
Result<int> http_get_to(std::string_view address, std::string_view accept,
                        const UpdateHttpOptions& options, const BodySink& sink);

}  // namespace wexen::update
