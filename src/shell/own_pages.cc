#include "shell/own_pages.h"

#include <libsoup/soup.h>

#include <string>
#include <string_view>

#include "shell/app.h"
#include "shell/embedded_files.h"

namespace wexen::shell {
namespace {

constexpr const char* kOwnHost = "localhost";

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

void fail_request(WebKitURISchemeRequest* request, const char* message) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, message);
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

void serve(WebKitURISchemeRequest* request, gpointer data) {
  const App& app = *static_cast<const App*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const char* path = webkit_uri_scheme_request_get_path(request);
  GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr);
  const bool own_host = parsed != nullptr && g_uri_get_host(parsed) != nullptr &&
                        std::string_view(g_uri_get_host(parsed)) == kOwnHost;
  if (parsed != nullptr) g_uri_unref(parsed);
  std::string_view name = path != nullptr ? path : "";
  while (name.starts_with('/')) name.remove_prefix(1);
  if (name.empty()) name = "index.html";
  const EmbeddedFile* file = own_host ? find_embedded(ui_assets(), name) : nullptr;
  if (file == nullptr) {
    fail_request(request, "Not found");
    return;
  }
  // The bytes are static: the stream borrows them without a copy.
  GInputStream* stream =
      g_memory_input_stream_new_from_data(file->bytes.data(), file->bytes.size(), nullptr);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(file->bytes.size()));
  webkit_uri_scheme_response_set_content_type(response, std::string(content_type_of(name)).c_str());
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Security-Policy",
                              app.manifest.security_policy.c_str());
  soup_message_headers_append(headers, "Content-Type", std::string(content_type_of(name)).c_str());
  // The response takes ownership of the headers.
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

}  // namespace

void register_own_pages(App& app, WebKitWebContext* context) {
  const char* scheme = app.settings.app_scheme.c_str();
  webkit_web_context_register_uri_scheme(context, scheme, serve, &app, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // Own pages are a secure context (the store's https addresses are not mixed
  // content for them) and may answer fetches of their own assets.
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
}

std::string offline_page_url(const App& app) {
  return app.settings.app_scheme + "://" + kOwnHost + "/index.html";
}

}  // namespace wexen::shell
