#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "app/command_grants.h"
#include "app/command_table.h"
#include "app/own_pages.h"
#include "app/task_runner.h"
#include "base/settings.h"

namespace wexen::app {

// Receives the answer to one call: the reply text that the bridge script
// parses ({"ok":true,"value":...} or {"ok":false,"error":"..."}), or nothing
// when the page that called is no longer shown. Called once, on the UI
// thread.
using PageAnswer = std::function<void(std::optional<std::string> reply)>;

// What a shell whose web view must finish every call tells the script of a
// page that was left before its answer was ready. Only that page's bridge
// script sees it, and it passes it on only when that page is shown again
// (from the back-forward cache).
inline constexpr const char* kPageLeftMessage =
    "The page changed before the launcher answered. Try again.";

// Calls from the main window's pages, from arrival to answer: the grant
// check, the arguments, the command off the UI thread, the reply, and the
// rule that an answer is given only to the document that asked. One per
// window; every member is called on the UI thread.
class PageCalls {
 public:
  // `services` is asked for the command's view of the application at each
  // call (its parts are set up after the window's bridge).
  PageCalls(Settings settings, OwnPagesServed served, TaskRunner& tasks,
            std::function<AppServices()> services);

  // The window committed to a new document: answers still on their way to
  // earlier documents are dropped.
  void page_loaded() {
    ++page_load_;
    listened_.clear();
  }
  // The number of the document shown now, to hand to call() with each call.
  std::uint64_t page_load() const { return page_load_; }

  // One call: `page_address` as the bridge read it in the calling document,
  // `page_load` the number of that document, `args_text` the JSON text of
  // the arguments object.
  void call(std::string_view page_address, std::uint64_t page_load, std::string_view command,
            std::string_view args_text, PageAnswer answer);

  // The call by which a page asks for an event: {"event":"<name>"}.
  static constexpr std::string_view kListenCommand = "listen_event";
  // Whether the document shown now may be sent `event`: its kListenCommand
  // call for it succeeded. A shell whose pages share every script world
  // with its own (so that a page reads whatever the window is sent) sends a
  // page no other event.
  bool page_listens(std::string_view event) const { return listened_.contains(event); }

 private:
  Settings settings_;
  OwnPagesServed served_;
  CommandGrants grants_;
  TaskRunner& tasks_;
  std::function<AppServices()> services_;
  std::uint64_t page_load_ = 0;
  // The events that the document shown now listens to.
  std::set<std::string, std::less<>> listened_;
};

// The reply texts: a success holds the command's JSON text as it is (its
// members keep their order), a failure the message.
std::string success_reply(const std::string& value_json);
std::string failure_reply(std::string_view message);

// The reply for a call that is not an object with text members.
std::string invalid_call_reply();

}  // namespace wexen::app
