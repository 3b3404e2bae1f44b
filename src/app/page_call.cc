#include "app/page_call.h"

#include <memory>
#include <utility>

#include <nlohmann/json.hpp>

#include "app/call_check.h"

namespace wexen::app {

std::string success_reply(const std::string& value_json) {
  // Built as text: the value's member order is the command's.
  return R"({"ok":true,"value":)" + value_json + "}";
}

std::string failure_reply(std::string_view message) {
  return nlohmann::json{{"ok", false}, {"error", std::string(message)}}.dump(
      -1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string invalid_call_reply() {
  return failure_reply("Invalid call");
}

PageCalls::PageCalls(Settings settings, OwnPagesServed served, TaskRunner& tasks,
                     std::function<AppServices()> services)
    : settings_(std::move(settings)),
      served_(served),
      grants_(settings_),
      tasks_(tasks),
      services_(std::move(services)) {}

void PageCalls::call(std::string_view page_address, std::uint64_t page_load,
                     std::string_view command, std::string_view args_text, PageAnswer answer) {
  const Caller caller = caller_of(page_address, settings_, served_);
  if (auto allowed = grants_.check_call(command, kMainWindowLabel, caller); !allowed) {
    answer(failure_reply(allowed.error()));
    return;
  }
  nlohmann::json args = nlohmann::json::parse(args_text, nullptr, /*allow_exceptions=*/false);
  if (args.is_discarded()) {
    answer(failure_reply("Invalid arguments"));
    return;
  }
  // The event that a successful answer lets this page listen to.
  std::string listens_to;
  if (command == kListenCommand && args.is_object()) {
    const auto event = args.find("event");
    if (event != args.end() && event->is_string()) listens_to = event->get<std::string>();
  }
  // The command may take long (an uninstall deletes a whole folder), so it
  // runs off the UI thread; the answer comes back on it, where the document
  // that is shown then is known.
  tasks_.run_in_background([this, services = services_(), command = std::string(command),
                            args = std::move(args), page_load, answer = std::move(answer),
                            listens_to = std::move(listens_to)] {
    Result<std::string> result = call_command(services, command, args);
    std::string reply = result ? success_reply(*result) : failure_reply(result.error());
    tasks_.run_on_ui_thread(
        [this, page_load, reply = std::move(reply), answer = std::move(answer),
         listens_to = result && !listens_to.empty() ? listens_to : std::string()]() mutable {
          if (page_load_ == page_load) {
            if (!listens_to.empty()) listened_.insert(std::move(listens_to));
            answer(std::move(reply));
          } else {
            answer(std::nullopt);
          }
        });
  });
}

}  // namespace wexen::app
