#include "app/handlers.h"
#include "app/store_address.h"
#include "base/version.h"
#include "platform/platform_facts.h"

namespace wexen::app::handlers {

Answer desktop_info(const AppServices& app, const CommandArgs&) {
  const auto& facts = platform::platform_facts();
  nlohmann::ordered_json info;
  info["appVersion"] = std::string(kAppVersion);
  info["os"] = std::string(facts.os);
  info["arch"] = std::string(facts.arch);
  info["platform"] = std::string(facts.platform);
  // Read afresh on every call: the environment is the source of truth.
  info["storeUrl"] = resolve_store_url(app.settings);
  return info;
}

}  // namespace wexen::app::handlers
