#include "shell/gtk/own_pages.h"

#include <libsoup/soup.h>

#include "app/own_pages.h"

namespace wexen::shell {
namespace {

void serve(WebKitURISchemeRequest* request, gpointer data) {
  const auto& launcher = *static_cast<const app::Launcher*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const app::OwnPageResponse answer = app::own_page_response(
      uri != nullptr ? uri : "", launcher.settings, launcher.manifest.security_policy);
  if (answer.status != 200) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, answer.reason.c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  // The bytes are static: the stream borrows them without a copy.
  GInputStream* stream =
      g_memory_input_stream_new_from_data(answer.body.data(), answer.body.size(), nullptr);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(answer.body.size()));
  webkit_uri_scheme_response_set_content_type(response, answer.content_type.c_str());
  webkit_uri_scheme_response_set_status(response, answer.status, answer.reason.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : answer.headers) {
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  // The response takes ownership of the headers.
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

}  // namespace

void register_own_pages(const app::Launcher& launcher, WebKitWebContext* context) {
  const char* scheme = launcher.settings.app_scheme.c_str();
  webkit_web_context_register_uri_scheme(context, scheme, serve,
                                         const_cast<app::Launcher*>(&launcher), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // Own pages are a secure context (the store's https addresses are not mixed
  // content for them) and may answer fetches of their own assets.
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
}

}  // namespace wexen::shell
