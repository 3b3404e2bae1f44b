#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/event_sink.h"
#include "base/result.h"
#include "base/settings.h"
#include "library/shared.h"

namespace wexen {

namespace platform {
class Opener;
}

// What a command reaches of the running launcher besides the page's
// arguments: the shell's application handle as the core sees it.
struct AppServices {
  std::shared_ptr<Shared> shared;
  std::shared_ptr<EventSink> events;
  std::shared_ptr<platform::Opener> opener;
  Settings settings;
  // Ends the process for the self-update (exit code 0) / restarts it.
  std::function<void()> exit_for_update;
  std::function<void()> restart;
};

// Runs one command of the table with the page's JSON arguments object.
// Success: the JSON text of the result ("null" when there is none).
// Failure: the message string alone. Blocking; the shell calls it off the
// UI thread.
Result<std::string> call_command(const AppServices& app, std::string_view command,
                                 const nlohmann::json& args);

}  // namespace wexen
