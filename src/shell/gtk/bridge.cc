#include "shell/gtk/bridge.h"

#include <optional>
#include <string>
#include <string_view>

#include "app/bridge_script.h"
#include "shell/gtk/page_scripts.h"

namespace wexen::shell {
namespace {

constexpr const char* kHandlerName = "wexen";
// Told by the bridge script when a press of the player's reaches the top
// page's own document, and when that document starts a navigation.
constexpr const char* kPressHandlerName = "wexenPress";
constexpr const char* kNavigateHandlerName = "wexenNavigate";

// The text of a string member of a script object, or nothing.
std::optional<std::string> string_member(JSCValue* object, const char* name) {
  if (!jsc_value_is_object(object)) return std::nullopt;
  JSCValue* member = jsc_value_object_get_property(object, name);
  std::optional<std::string> text;
  if (member != nullptr && jsc_value_is_string(member)) {
    gchar* chars = jsc_value_to_string(member);
    text = chars;
    g_free(chars);
  }
  if (member != nullptr) g_object_unref(member);
  return text;
}

// The text of a message that is a string, or nothing.
std::optional<std::string> message_text(WebKitJavascriptResult* result) {
  JSCValue* message = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_string(message)) return std::nullopt;
  gchar* chars = jsc_value_to_string(message);
  std::string text = chars;
  g_free(chars);
  return text;
}

// Hands the answer back to the page; must run on the UI thread.
void reply_with(WebKitScriptMessageReply* reply, JSCContext* context, const std::string& text) {
  JSCValue* value = jsc_value_new_string(context, text.c_str());
  webkit_script_message_reply_return_value(reply, value);
  g_object_unref(value);
}

void on_press_reached_top_page(WebKitUserContentManager*, WebKitJavascriptResult* message,
                               gpointer data) {
  JSCValue* press = webkit_javascript_result_get_js_value(message);
  JSCValue* frame_focus = jsc_value_object_get_property(press, "frameHadFocus");
  const bool frame_had_focus = frame_focus == nullptr || jsc_value_to_boolean(frame_focus);
  if (frame_focus != nullptr) g_object_unref(frame_focus);
  static_cast<Shell*>(data)->gate->openings().press_reached_top_page(
      string_member(press, "aim").value_or(""), frame_had_focus);
}

void on_top_page_navigates(WebKitUserContentManager*, WebKitJavascriptResult* message,
                           gpointer data) {
  if (auto address = message_text(message)) {
    static_cast<Shell*>(data)->gate->openings().top_page_navigates(*address);
  }
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event == WEBKIT_LOAD_COMMITTED) static_cast<Shell*>(data)->calls->page_loaded();
}

gboolean on_call(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                 gpointer data) {
  Shell& shell = *static_cast<Shell*>(data);
  JSCContext* context = jsc_value_get_context(message);
  const auto command = string_member(message, "command");
  const auto args = string_member(message, "args");
  const auto href = string_member(message, "href");
  if (!command || !args || !href) {
    reply_with(reply, context, app::invalid_call_reply());
    return TRUE;
  }
  webkit_script_message_reply_ref(reply);
  g_object_ref(context);
  shell.calls->call(*href, shell.calls->page_load(), *command, *args,
                    [reply, context](std::optional<std::string> answer) {
                      if (answer) {
                        reply_with(reply, context, *answer);
                      } else {
                        webkit_script_message_reply_return_error_message(reply,
                                                                         app::kPageLeftMessage);
                      }
                      webkit_script_message_reply_unref(reply);
                      g_object_unref(context);
                    });
  return TRUE;
}

std::string_view script_text(std::string_view name) {
  const app::EmbeddedFile* file = app::find_embedded(page_scripts(), name);
  return file != nullptr ? file->bytes : std::string_view();
}

void add_script(WebKitUserContentManager* content, const std::string& source, const char* world) {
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

void install_bridge(Shell& shell, WebKitUserContentManager* content) {
  // The isolated side first, so that it listens before the page can post.
  add_script(
      content,
      app::launcher_side_script(script_text("bridge_relay.js"), script_text("bridge_isolated.js")),
      kBridgeWorld);
  add_script(content, std::string(script_text("bridge_page.js")), nullptr);
  g_signal_connect(content, "script-message-with-reply-received::wexen", G_CALLBACK(on_call),
                   &shell);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kHandlerName,
                                                                         kBridgeWorld);
  g_signal_connect(content, "script-message-received::wexenPress",
                   G_CALLBACK(on_press_reached_top_page), &shell);
  webkit_user_content_manager_register_script_message_handler_in_world(content, kPressHandlerName,
                                                                       kBridgeWorld);
  g_signal_connect(content, "script-message-received::wexenNavigate",
                   G_CALLBACK(on_top_page_navigates), &shell);
  webkit_user_content_manager_register_script_message_handler_in_world(
      content, kNavigateHandlerName, kBridgeWorld);
}

void follow_documents(Shell& shell, WebKitWebView* view) {
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), &shell);
}

}  // namespace wexen::shell
