#include "shell/bridge.h"

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "app/call_check.h"
#include "app/command_table.h"
#include "shell/app.h"
#include "shell/embedded_files.h"
#include "shell/main_thread.h"

namespace wexen::shell {
namespace {

constexpr const char* kHandlerName = "wexen";
// Told by the bridge script when a press of the player's reaches the top
// page's own document.
constexpr const char* kPressHandlerName = "wexenPress";

// Answers travel as JSON text and are parsed by the bridge script: the
// script-message reply does not keep the member order of objects.
std::string success_text(const std::string& value_json) {
  return R"({"ok":true,"value":)" + value_json + "}";
}

std::string failure_text(const std::string& message) {
  return nlohmann::json{{"ok", false}, {"error", message}}.dump(
      -1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string string_member(JSCValue* object, const char* name) {
  JSCValue* member = jsc_value_object_get_property(object, name);
  std::string text;
  if (member != nullptr && jsc_value_is_string(member)) {
    gchar* chars = jsc_value_to_string(member);
    text = chars;
    g_free(chars);
  }
  if (member != nullptr) g_object_unref(member);
  return text;
}

// Given instead of an answer whose page was left before it was ready. Only
// that page's bridge script sees it, and it passes it on only when that
// page is shown again (from the back-forward cache).
constexpr const char* kPageLeft = "The page changed before the launcher answered. Try again.";

// Hands the answer back to the page; must run on the UI thread.
void reply_with(WebKitScriptMessageReply* reply, JSCContext* context, const std::string& text) {
  JSCValue* value = jsc_value_new_string(context, text.c_str());
  webkit_script_message_reply_return_value(reply, value);
  g_object_unref(value);
}

void on_press_reached_top_page(WebKitUserContentManager*, gpointer, gpointer data) {
  static_cast<App*>(data)->outside_openings.press_reached_top_page();
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event == WEBKIT_LOAD_COMMITTED) ++static_cast<App*>(data)->shown_document;
}

gboolean on_call(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                 gpointer data) {
  App& app = *static_cast<App*>(data);
  JSCContext* context = jsc_value_get_context(message);
  if (!jsc_value_is_object(message)) {
    reply_with(reply, context, failure_text("Invalid call"));
    return TRUE;
  }
  const std::string command = string_member(message, "command");
  const std::string args_text = string_member(message, "args");
  const std::string href = string_member(message, "href");

  if (auto allowed = wexen::app::check_page_call(app.settings, command, "main", href); !allowed) {
    reply_with(reply, context, failure_text(allowed.error()));
    return TRUE;
  }
  nlohmann::json args = nlohmann::json::parse(args_text, nullptr, /*allow_exceptions=*/false);
  if (args.is_discarded()) {
    reply_with(reply, context, failure_text("Invalid arguments"));
    return TRUE;
  }

  // The command body may take long (an uninstall deletes a whole folder), so
  // it runs off the UI thread; the answer is delivered back on it.
  webkit_script_message_reply_ref(reply);
  g_object_ref(context);
  wexen::app::AppServices services = app.services();
  App* handle = &app;
  const std::uint64_t document = app.shown_document;
  run_in_background([services = std::move(services), command, args = std::move(args), reply,
                     context, handle, document] {
    Result<std::string> result = wexen::app::call_command(services, command, args);
    std::string text = result ? success_text(*result) : failure_text(result.error());
    run_on_main_thread([reply, context, text = std::move(text), handle, document] {
      if (handle->shown_document == document) {
        reply_with(reply, context, text);
      } else {
        webkit_script_message_reply_return_error_message(reply, kPageLeft);
      }
      webkit_script_message_reply_unref(reply);
      g_object_unref(context);
    });
  });
  return TRUE;
}

void add_script(WebKitUserContentManager* content, std::string_view name, const char* world) {
  const EmbeddedFile* file = find_embedded(page_scripts(), name);
  if (file == nullptr) return;
  const std::string source(file->bytes);
  WebKitUserScript* script =
      world == nullptr
          ? webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr)
          : webkit_user_script_new_for_world(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world,
                                             nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
}

}  // namespace

void install_bridge(App& app, WebKitUserContentManager* content) {
  // The isolated side first, so that it listens before the page can post.
  add_script(content, "bridge_isolated.js", kBridgeWorld);
  add_script(content, "bridge_page.js", nullptr);
  g_signal_connect(content, "script-message-with-reply-received::wexen", G_CALLBACK(on_call), &app);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kHandlerName,
                                                                         kBridgeWorld);
  g_signal_connect(content, "script-message-received::wexenPress",
                   G_CALLBACK(on_press_reached_top_page), &app);
  webkit_user_content_manager_register_script_message_handler_in_world(content, kPressHandlerName,
                                                                       kBridgeWorld);
}

void follow_documents(App& app, WebKitWebView* view) {
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), &app);
}

}  // namespace wexen::shell
