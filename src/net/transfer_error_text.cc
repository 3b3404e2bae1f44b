#include "net/transfer_error_text.h"

#include "platform/os_error.h"

namespace wexen::net {
namespace {

// Appends ": " + the system's text for an OS error, when there is one (an
// errno on Linux, a socket error code such as 10061 on Windows).
std::string with_os_error(std::string text, long os_errno) {
  if (os_errno != 0) {
    text += ": ";
    text += platform::os_error_message(static_cast<int>(os_errno));
  }
  return text;
}

// Appends ": " + libcurl's detail, kept to one line.
std::string with_detail(std::string text, std::string_view detail) {
  if (detail.empty()) return text;
  text += ": ";
  for (char c : detail) text += (c == '\n' || c == '\r') ? ' ' : c;
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The system's text for a failed send or receive. libcurl may overwrite its
// recorded errno while closing the connection (a reset often leaves EPIPE
// from the attempted TLS goodbye), so its own message, taken when the
// failure happened, is read first: "Recv failure: <text>" or
// "OpenSSL SSL_read: <...>, errno <n>".
std::string socket_error(std::string text, const TransferFailure& f) {
  std::string_view detail = f.detail;
  for (std::string_view prefix : {"Recv failure: ", "Send failure: "}) {
    if (detail.starts_with(prefix)) {
      detail.remove_prefix(prefix.size());
      return with_detail(std::move(text), detail);
    }
  }
  if (const auto at = detail.rfind(", errno "); at != std::string_view::npos) {
    const std::string number(detail.substr(at + 8));
    if (!number.empty() && number.find_first_not_of("0123456789") == std::string::npos) {
      return with_os_error(std::move(text), std::stol(number));
    }
  }
  return with_os_error(std::move(text), f.os_errno);
}

}  // namespace

std::string transfer_error_text(const TransferFailure& f) {
  const std::string host(f.host);
  switch (f.code) {
    case CURLE_COULDNT_RESOLVE_HOST:
      return "could not resolve host " + host;
    case CURLE_COULDNT_RESOLVE_PROXY:
      return "could not resolve the proxy";
    case CURLE_COULDNT_CONNECT:
      return with_os_error("could not connect to " + host, f.os_errno);
    case CURLE_OPERATION_TIMEDOUT:
      return f.connected ? "timed out waiting for the server" : "timed out connecting to " + host;
    case CURLE_SSL_CONNECT_ERROR:
      return with_detail("secure connection to " + host + " failed", f.detail);
    case CURLE_PEER_FAILED_VERIFICATION:
      return with_detail("the certificate of " + host + " is not trusted", f.detail);
    case CURLE_SSL_CACERT_BADFILE:
      return with_detail("could not read the trusted certificates", f.detail);
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
      return with_detail("secure connection to " + host + " failed", f.detail);
    case CURLE_SEND_ERROR:
      return socket_error("connection to " + host + " lost while sending", f);
    case CURLE_RECV_ERROR:
      return socket_error("connection to " + host + " lost while receiving", f);
    case CURLE_PARTIAL_FILE:
      return "the connection closed before the whole response arrived";
    case CURLE_GOT_NOTHING:
      return "the server closed the connection without answering";
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_HTTP3:
    case CURLE_BAD_CONTENT_ENCODING:
      return with_detail("the server sent an invalid response", f.detail);
    case CURLE_UNSUPPORTED_PROTOCOL:
      return "the address is not http or https";
    case CURLE_URL_MALFORMAT:
      return "the address is not valid";
    case CURLE_OUT_OF_MEMORY:
      return "out of memory";
    default:
      return with_detail("network error (" + std::string(curl_easy_strerror(f.code)) + ")",
                         f.detail);
  }
}

}  // namespace wexen::net
