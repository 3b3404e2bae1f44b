#include "app/handlers.h"
#include "app/title.h"
#include "install/download_host.h"
#include "install/launch_path.h"
#include "install/run_install.h"
#include "library/game_id.h"
#include "library/validate_id.h"
#include "url/url.h"

namespace wexen::app::handlers {
namespace {

// Empty, or exactly 64 hexadecimal digits of either case; the value is handed
// on unchanged and compared later without regard to case.
bool is_acceptable_sha256(const std::string& text) {
  if (text.empty()) return true;
  if (text.size() != 64) return false;
  for (char c : text) {
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex) return false;
  }
  return true;
}

}  // namespace

// The checks run in a fixed order and the first failure answers, so a call
// with several bad arguments always gets the same message.
Answer install_game(const AppServices& app, const CommandArgs& args) {
  // The id and the version become folder names: checked here, once, and
  // carried as identifiers from here on.
  WEXEN_TRY(game_id, library::GameId::make(args.text("gameId")));
  WEXEN_TRY_STATUS(library::validate_id(args.text("slug"), "slug"));
  WEXEN_TRY(version, library::Version::make(args.text("version")));

  auto parsed = url::parse(args.text("url"));
  if (!parsed) return fail("The download link is not a valid URL");
  if (!install::is_allowed_download_url(*parsed, app.settings)) {
    return fail("The download link is not from an allowed host");
  }
  install::InstallRequest request{.game_id = std::move(*game_id),
                                  .slug = args.text("slug"),
                                  .version = std::move(*version),
                                  .url = std::move(*parsed)};

  // An empty launch hint counts as none: the install chooses the program.
  if (auto launch = args.optional_text("launch"); launch && !launch->empty()) {
    auto normalized = install::normalize_launch_path(*launch);
    if (!normalized) return fail("Invalid launch path");
    request.launch = std::move(*normalized);
  }

  request.sha256 = args.optional_text("sha256");
  if (request.sha256 && !is_acceptable_sha256(*request.sha256)) return fail("Invalid checksum");

  request.title = sanitize_title(args.text("title"));
  request.size = args.optional_unsigned("size");

  // The job keeps the whole state record alive through its two parts.
  install::InstallContext context{
      std::shared_ptr<install::JobRegistry>(app.shared, &app.shared->jobs),
      std::shared_ptr<library::Library>(app.shared, &app.shared->library), app.events, app.settings,
      app.download};
  WEXEN_TRY_STATUS(install::start_install(context, std::move(request)));
  return nullptr;
}

}  // namespace wexen::app::handlers
