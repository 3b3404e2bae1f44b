#include "net/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <exception>
#include <mutex>

#include "net/transfer_error_text.h"
#include "platform/path_text.h"

namespace wexen::net {
namespace {

using Clock = std::chrono::steady_clock;

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

std::string_view trim_whitespace(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                           text.back() == '\n')) {
    text.remove_suffix(1);
  }
  return text;
}

std::optional<std::string> find_header(const std::vector<Header>& headers, std::string_view name) {
  for (const auto& [key, value] : headers) {
    if (equals_ignoring_case(key, name)) return value;
  }
  return std::nullopt;
}

std::optional<std::uint64_t> parse_length(std::string_view text) {
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
    return std::nullopt;
  }
  return value;
}

// The statuses whose Location this client follows.
bool is_followed_redirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

enum class Method { get, head };

struct SlistFree {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Slist = std::unique_ptr<curl_slist, SlistFree>;

Result<Slist> make_slist(const std::vector<std::string>& lines) {
  Slist list;
  for (const auto& line : lines) {
    curl_slist* grown = curl_slist_append(list.get(), line.c_str());
    if (grown == nullptr) return fail("out of memory");
    (void)list.release();
    list.reset(grown);
  }
  return list;
}

// One request of a redirect chain, as libcurl's callbacks see it.
struct Attempt {
  CURL* easy = nullptr;
  Method method = Method::get;
  const BodyHandlers* handlers = nullptr;  // GET only
  const url::Url* url = nullptr;
  bool follows_redirects = true;
  std::optional<std::chrono::milliseconds> read_timeout;

  std::vector<Header> headers;  // of the head being read
  std::optional<ResponseHead> head;
  std::optional<std::string> redirect_location;
  bool stopped = false;       // a handler asked to end the transfer
  bool request_sent = false;  // connected; the read clock runs from here
  bool read_timed_out = false;
  Clock::time_point last_data;
  // An exception from a handler, carried past libcurl's C frames.
  std::exception_ptr thrown;
};

// Calls a handler from inside libcurl; an exception stops the transfer and is
// thrown again once libcurl has returned.
template <typename Handler, typename Argument>
bool call_handler(Attempt& a, const Handler& handler, const Argument& argument) {
  try {
    return handler(argument);
  } catch (...) {
    a.thrown = std::current_exception();
    return false;
  }
}

ResponseHead finish_head(Attempt& a, int status) {
  ResponseHead head;
  head.status = status;
  head.url = *a.url;
  const auto declared = find_header(a.headers, "Content-Length");
  const auto declared_length =
      declared ? parse_length(trim_whitespace(*declared)) : std::optional<std::uint64_t>();
  if (a.method == Method::head) {
    head.exact_length = declared_length;
  } else if (status == 204 || status == 304) {
    head.exact_length = 0;  // these carry no body whatever they declare
  } else if (!find_header(a.headers, "Transfer-Encoding")) {
    // A transfer coding makes the declared length meaningless.
    head.exact_length = declared_length;
  }
  head.headers = std::move(a.headers);
  a.headers.clear();
  return head;
}

std::size_t on_header(char* buffer, std::size_t size, std::size_t count, void* data) {
  auto& a = *static_cast<Attempt*>(data);
  const std::size_t length = size * count;
  a.last_data = Clock::now();
  // Trailers after the body are not part of the head.
  if (a.head) return length;

  std::string_view line(buffer, length);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);

  if (line.starts_with("HTTP/")) {
    a.headers.clear();  // a new head begins (after an interim 1xx one)
    return length;
  }
  if (!line.empty()) {
    if ((line.front() == ' ' || line.front() == '\t') && !a.headers.empty()) {
      // An obsolete folded continuation of the previous header's value.
      a.headers.back().second += ' ';
      a.headers.back().second += trim_whitespace(line);
      return length;
    }
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) return length;
    a.headers.emplace_back(std::string(trim_whitespace(line.substr(0, colon))),
                           std::string(trim_whitespace(line.substr(colon + 1))));
    return length;
  }

  // The blank line: the head is complete.
  long status = 0;
  curl_easy_getinfo(a.easy, CURLINFO_RESPONSE_CODE, &status);
  if (status / 100 == 1) {
    a.headers.clear();
    return length;
  }
  if (a.follows_redirects && is_followed_redirect(status)) {
    if (auto location = find_header(a.headers, "Location")) {
      // Stop here; the chain is followed by the caller once the policy agrees.
      a.redirect_location = std::move(location);
      return 0;
    }
  }
  a.head = finish_head(a, static_cast<int>(status));
  if (a.method == Method::get && a.handlers->on_head &&
      !call_handler(a, a.handlers->on_head, *a.head)) {
    a.stopped = true;
    return 0;
  }
  return length;
}

std::size_t on_body(char* buffer, std::size_t size, std::size_t count, void* data) {
  auto& a = *static_cast<Attempt*>(data);
  const std::size_t length = size * count;
  a.last_data = Clock::now();
  if (length == 0 || !a.head || a.method != Method::get || !a.handlers->on_piece) return length;
  if (!call_handler(a, a.handlers->on_piece, BodyPiece(std::span<const char>(buffer, length)))) {
    a.stopped = true;
    return 0;
  }
  return length;
}

int on_request_ready(void* data, char*, char*, int, int) {
  auto& a = *static_cast<Attempt*>(data);
  a.request_sent = true;
  a.last_data = Clock::now();
  return CURL_PREREQFUNC_OK;
}

// libcurl calls this at least once a second while a transfer runs, also when
// nothing arrives; it ends the transfer once the read timeout has passed
// since the last byte (or since the request went out).
int on_progress(void* data, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto& a = *static_cast<Attempt*>(data);
  if (a.read_timeout && a.request_sent && Clock::now() - a.last_data >= *a.read_timeout) {
    a.read_timed_out = true;
    return 1;
  }
  return 0;
}

// How often a transfer that can be stopped asks whether to stop, whatever
// the server does.
constexpr int kStopCheckMilliseconds = 100;

struct MultiFree {
  void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};

// Runs the transfer as curl_easy_perform would, asking `should_stop` at least
// every kStopCheckMilliseconds, also while nothing arrives (libcurl's own
// progress calls slow down to one a second then).
CURLcode perform_stoppable(CURL* easy, Attempt& a, const std::function<bool()>& should_stop) {
  const std::unique_ptr<CURLM, MultiFree> multi(curl_multi_init());
  if (!multi) return CURLE_OUT_OF_MEMORY;
  if (curl_multi_add_handle(multi.get(), easy) != CURLM_OK) return CURLE_FAILED_INIT;
  CURLcode result = CURLE_OK;
  while (true) {
    int running = 0;
    if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
      result = CURLE_FAILED_INIT;
      break;
    }
    if (running == 0) {
      int left = 0;
      while (const CURLMsg* message = curl_multi_info_read(multi.get(), &left)) {
        if (message->msg == CURLMSG_DONE) result = message->data.result;
      }
      break;
    }
    try {
      if (should_stop()) {
        a.stopped = true;
        result = CURLE_ABORTED_BY_CALLBACK;
        break;
      }
    } catch (...) {
      a.thrown = std::current_exception();
      break;
    }
    if (curl_multi_poll(multi.get(), nullptr, 0, kStopCheckMilliseconds, nullptr) != CURLM_OK) {
      result = CURLE_FAILED_INIT;
      break;
    }
  }
  curl_multi_remove_handle(multi.get(), easy);
  return result;
}

CURLcode global_init() {
  static std::once_flag once;
  static CURLcode result = CURLE_OK;
  std::call_once(once, [] { result = curl_global_init(CURL_GLOBAL_DEFAULT); });
  return result;
}

}  // namespace

std::optional<std::string> ResponseHead::header(std::string_view name) const {
  return find_header(headers, name);
}

struct HttpClient::Impl {
  ClientOptions options;
  CURL* easy = nullptr;
  Slist connect_to;
  char error_buffer[CURL_ERROR_SIZE] = {};

  ~Impl() {
    if (easy != nullptr) curl_easy_cleanup(easy);
  }

  Result<ResponseHead> run(Method method, const url::Url& first, const std::vector<Header>& headers,
                           const BodyHandlers* handlers);
};

Result<HttpClient> HttpClient::create(ClientOptions options) {
  if (const CURLcode init = global_init(); init != CURLE_OK) {
    return fail(std::string("could not set up the HTTP client: ") + curl_easy_strerror(init));
  }
  auto impl = std::make_unique<Impl>();
  impl->options = std::move(options);
  impl->easy = curl_easy_init();
  if (impl->easy == nullptr) return fail("could not set up the HTTP client");
  CURL* easy = impl->easy;
  const ClientOptions& o = impl->options;

  std::vector<std::string> connect_to;
  for (const auto& [from, to] : o.connect_to) connect_to.push_back(from + ":" + to);
  auto connect_list = make_slist(connect_to);
  if (!connect_list) return fail("could not set up the HTTP client: " + connect_list.error());
  impl->connect_to = std::move(*connect_list);

  CURLcode rc = CURLE_OK;
  auto set = [&](CURLoption option, auto value) {
    if (rc == CURLE_OK) rc = curl_easy_setopt(easy, option, value);
  };
  set(CURLOPT_NOSIGNAL, 1L);  // many threads; no SIGALRM for name lookups
  set(CURLOPT_PROTOCOLS_STR, "http,https");
  set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  set(CURLOPT_FOLLOWLOCATION, 0L);  // redirects go through the policy
  set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  set(CURLOPT_ERRORBUFFER, impl->error_buffer);
  set(CURLOPT_NOPROGRESS, 0L);
  set(CURLOPT_HEADERFUNCTION, &on_header);
  set(CURLOPT_WRITEFUNCTION, &on_body);
  set(CURLOPT_PREREQFUNCTION, &on_request_ready);
  set(CURLOPT_XFERINFOFUNCTION, &on_progress);
  if (o.user_agent) set(CURLOPT_USERAGENT, o.user_agent->c_str());
  if (o.connect_timeout)
    set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(o.connect_timeout->count()));
  if (o.receive_buffer_bytes != 0)
    set(CURLOPT_BUFFERSIZE, static_cast<long>(o.receive_buffer_bytes));
  // libcurl takes file names as UTF-8 bytes (and copies them); a Windows
  // path's c_str() is UTF-16.
  if (!o.ca_file.empty()) set(CURLOPT_CAINFO, platform::utf8_from_path(o.ca_file).c_str());
  if (impl->connect_to) set(CURLOPT_CONNECT_TO, impl->connect_to.get());
  if (rc != CURLE_OK) {
    return fail(std::string("could not set up the HTTP client: ") + curl_easy_strerror(rc));
  }
  return HttpClient(std::move(impl));
}

HttpClient::HttpClient(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
HttpClient::HttpClient(HttpClient&&) noexcept = default;
HttpClient& HttpClient::operator=(HttpClient&&) noexcept = default;
HttpClient::~HttpClient() = default;

Result<ResponseHead> HttpClient::Impl::run(Method method, const url::Url& first,
                                           const std::vector<Header>& headers,
                                           const BodyHandlers* handlers) {
  std::vector<std::string> header_lines;
  bool has_accept = false;
  for (const auto& [name, value] : headers) {
    header_lines.push_back(name + ": " + value);
    has_accept = has_accept || equals_ignoring_case(name, "Accept");
  }
  // Only what the caller asks for: drop libcurl's default "Accept: */*".
  if (!has_accept) header_lines.push_back("Accept:");
  WEXEN_TRY(header_list, make_slist(header_lines));

  std::vector<url::Url> requested{first};
  // The total limit covers the whole chain, not each redirect anew.
  const auto deadline =
      options.total_timeout ? std::optional(Clock::now() + *options.total_timeout) : std::nullopt;
  for (;;) {
    const url::Url& current = requested.back();
    Attempt a;
    a.easy = easy;
    a.method = method;
    a.handlers = handlers;
    a.url = &current;
    a.follows_redirects = static_cast<bool>(options.redirect_policy);
    a.read_timeout = options.read_timeout;
    a.last_data = Clock::now();

    const std::string href = current.href();
    CURLcode rc = CURLE_OK;
    auto set = [&](CURLoption option, auto value) {
      if (rc == CURLE_OK) rc = curl_easy_setopt(easy, option, value);
    };
    set(CURLOPT_URL, href.c_str());
    if (deadline) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now());
      if (left.count() <= 0) return fail("timed out waiting for the server");
      set(CURLOPT_TIMEOUT_MS, static_cast<long>(left.count()));
    }
    if (method == Method::head) {
      set(CURLOPT_NOBODY, 1L);
    } else {
      set(CURLOPT_HTTPGET, 1L);
    }
    set(CURLOPT_HTTPHEADER, header_list->get());
    set(CURLOPT_HEADERDATA, &a);
    set(CURLOPT_WRITEDATA, &a);
    set(CURLOPT_PREREQDATA, &a);
    set(CURLOPT_XFERINFODATA, &a);
    if (rc == CURLE_OK) {
      rc = options.should_stop ? perform_stoppable(easy, a, options.should_stop)
                               : curl_easy_perform(easy);
    }
    if (a.thrown) std::rethrow_exception(a.thrown);

    // Stopped by a handler or by should_stop: no redirect is followed and no
    // error reported.
    if (a.stopped) {
      if (a.head) return std::move(*a.head);
      return fail("stopped");
    }

    if (a.redirect_location) {
      const auto target = url::parse(*a.redirect_location, &current);
      if (!target) return fail("the server redirected to an invalid address");
      WEXEN_TRY_STATUS(options.redirect_policy(*target, requested));
      requested.push_back(*target);
      continue;
    }
    if (rc == CURLE_OK && a.head) return std::move(*a.head);

    std::string description;
    if (a.read_timed_out) {
      description = "timed out waiting for data";
    } else if (rc == CURLE_OK) {
      description = "the server sent no response";
    } else {
      long os_errno = 0;
      curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &os_errno);
      const std::string host = current.hostname();
      description = transfer_error_text({.code = rc,
                                         .host = host,
                                         .os_errno = os_errno,
                                         .detail = error_buffer,
                                         .connected = a.request_sent});
    }
    if (a.head && method == Method::get) {
      // The body had begun: its handler receives the error as the last piece.
      if (handlers->on_piece) handlers->on_piece(BodyPiece(std::unexpect, description));
      return std::move(*a.head);
    }
    return fail(std::move(description));
  }
}

Status HttpClient::get(const url::Url& url, const std::vector<Header>& headers,
                       const BodyHandlers& handlers) {
  WEXEN_TRY_STATUS(impl_->run(Method::get, url, headers, &handlers));
  return {};
}

Result<ResponseHead> HttpClient::head(const url::Url& url, const std::vector<Header>& headers) {
  return impl_->run(Method::head, url, headers, nullptr);
}

}  // namespace wexen::net
