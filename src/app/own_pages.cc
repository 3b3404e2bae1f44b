#include "app/own_pages.h"

#include "app/embedded_files.h"

namespace wexen::app {
namespace {

// The host of the own pages under the app scheme.
constexpr std::string_view kSchemeHost = "localhost";
constexpr std::string_view kStartFile = "index.html";

std::string_view content_type_of(std::string_view name) {
  auto ends_with = [&](std::string_view suffix) { return name.ends_with(suffix); };
  if (ends_with(".html")) return "text/html; charset=utf-8";
  if (ends_with(".css")) return "text/css; charset=utf-8";
  if (ends_with(".js")) return "text/javascript; charset=utf-8";
  if (ends_with(".svg")) return "image/svg+xml";
  if (ends_with(".png")) return "image/png";
  if (ends_with(".ico")) return "image/x-icon";
  if (ends_with(".json")) return "application/json";
  return "application/octet-stream";
}

// Whether `url` is on the host that serves the own files: the scheme's own
// host, or the plain-http host at the default port.
bool is_own_file_host(const url::Url& url, const Settings& settings) {
  if (url.scheme() == settings.app_scheme) return url.hostname() == kSchemeHost;
  return url.scheme() == "http" && url.hostname() == settings.app_local_host && url.port().empty();
}

}  // namespace

bool is_own_page_address(const url::Url& url, const Settings& settings, OwnPagesServed served) {
  if (url.scheme() == settings.app_scheme) return true;
  return served == OwnPagesServed::app_scheme_and_local_http && url.scheme() == "http" &&
         url.hostname() == settings.app_local_host && url.port().empty();
}

OwnPageResponse own_page_response(std::string_view url, const Settings& settings,
                                  std::string_view security_policy) {
  OwnPageResponse response;
  response.reason = "Not Found";
  const auto parsed = url::parse(url);
  if (!parsed || !is_own_file_host(*parsed, settings)) return response;
  // The files sit side by side: a path is one name.
  const std::string path = parsed->pathname();
  std::string_view name = path;
  while (name.starts_with('/')) name.remove_prefix(1);
  if (name.empty()) name = kStartFile;
  const EmbeddedFile* file = find_embedded(ui_assets(), name);
  if (file == nullptr) return response;
  response.status = 200;
  response.reason = "OK";
  response.content_type = content_type_of(name);
  response.headers = {{"Content-Security-Policy", std::string(security_policy)},
                      {"Content-Type", response.content_type}};
  response.body = file->bytes;
  return response;
}

std::string offline_page_url(const Settings& settings, OwnPagesServed served) {
  // A shell that serves its own scheme uses it; one that cannot serves the
  // page over plain http.
  if (served == OwnPagesServed::app_scheme) {
    return settings.app_scheme + "://" + std::string(kSchemeHost) + "/" + std::string(kStartFile);
  }
  return "http://" + settings.app_local_host + "/" + std::string(kStartFile);
}

std::string local_http_pages_pattern(const Settings& settings) {
  return "http://" + settings.app_local_host + "/*";
}

}  // namespace wexen::app
