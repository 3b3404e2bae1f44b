#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace wexen::app {

// The bridge's messages for a web view that carries calls, answers and
// events as JSON messages between the page script and the shell (WebView2's
// web message channel) rather than through script handlers.

// One call as the page script posts it:
// {"id":<number>,"command":"<name>","args":"<JSON text of the arguments>"}.
struct PostedCall {
  std::string id;  // the id's JSON text, handed back as it is
  // Nothing when the message is no call of that form: it is answered with
  // invalid_call_reply().
  std::optional<std::string> command;
  std::string args_text;
};

// The call in `message_json`, or nothing when it carries no numeric id
// (there is no one to answer).
std::optional<PostedCall> read_posted_call(std::string_view message_json);

// The message that hands `reply` (page_call.h's reply text) to the call
// `id`: {"__wexen":"reply","id":<id>,"text":"<reply>"}.
std::string answer_message(std::string_view id, std::string_view reply);

// The message that hands one event to the page:
// {"__wexen":"event","event":"<name>","text":"<payload JSON>"}.
std::string event_message(std::string_view event, std::string_view payload_json);

}  // namespace wexen::app
