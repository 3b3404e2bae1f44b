#include "app/handlers.h"
#include "update/update_check.h"
#include "update/update_info.h"
#include "update/update_install.h"

namespace wexen::app::handlers {

Answer check_app_update(const AppServices& app, const CommandArgs&) {
  WEXEN_TRY(info,
            update::check_app_update(app.shared->pending_update, app.updater, app.update_http));
  return update::to_json(*info);
}

// Returns only when the update could not be installed.
Answer install_app_update(const AppServices& app, const CommandArgs&) {
  update::ChildInstallerRunner system_runner;
  update::InstallerRunner& runner = app.installer_runner ? *app.installer_runner : system_runner;
  const update::UpdateExitHooks hooks{app.start_updated, app.exit_for_update, app.restart};
  WEXEN_TRY_STATUS(update::install_app_update(app.shared->pending_update, app.updater,
                                              app.update_http, runner, hooks));
  return nullptr;
}

}  // namespace wexen::app::handlers
