#pragma once

#include <curl/curl.h>

#include <string>
#include <string_view>

namespace wexen::net {

// What is known about a failed transfer when it is described.
struct TransferFailure {
  CURLcode code = CURLE_OK;
  std::string_view host;    // the host of the address being requested
  long os_errno = 0;        // CURLINFO_OS_ERRNO
  std::string_view detail;  // libcurl's error buffer
  bool connected = false;   // the connection (TLS included) was established
};

// A one-line description of a failed transfer in the launcher's own words,
// e.g. "could not connect to store.wexen.example: Connection refused".
std::string transfer_error_text(const TransferFailure& failure);

}  // namespace wexen::net
