#include "update/update_install.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>

#include "net/http_status.h"
#include "platform/folders.h"
#include "update/installer_file.h"
#include "update/installer_package.h"
#include "update/minisign.h"
#include "update/update_check.h"

namespace wexen::update {
namespace {

std::optional<FoundUpdate> take_pending(PendingUpdateSlot& pending) {
  std::lock_guard lock(pending.mutex);
  return std::exchange(pending.update, std::nullopt);
}

// MSI packages are started by the system's msiexec, found under SYSTEMROOT.
std::optional<std::string> system_root() {
  const char* value = std::getenv("SYSTEMROOT");
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace

Status install_app_update(PendingUpdateSlot& pending, const UpdaterSettings& settings,
                          const UpdateHttpOptions& http, InstallerStarter& starter,
                          const UpdateExitHooks& hooks) {
  // 1.-2. The update of the last check, else a fresh check's. What is taken
  //       is not put back: after a failure the next install checks again.
  std::optional<FoundUpdate> update = take_pending(pending);
  if (!update) {
    if (auto checked = check_for_update(pending, settings, http); !checked) {
      return fail(checked.error());
    }
    update = take_pending(pending);
    if (!update) return fail("No update available");
  }

  // 3. The installer, kept in memory.
  auto answer = http_get(update->url, "application/octet-stream", http);
  if (!answer) return fail(answer.error());
  if (answer->status < 200 || answer->status > 299) {
    return fail("`Download request failed with status: " + net::status_text(answer->status) + "`");
  }

  // 4. Nothing unsigned is ever written out or started.
  if (auto verified = verify_update_signature(answer->body, update->signature, settings.pubkey);
      !verified) {
    return fail(verified.error());
  }

  // 5. Start it by its kind, from a folder no other account can change.
  auto package = unpack_installer(std::move(answer->body));
  if (!package) return fail(package.error());
  auto file = write_installer_file(platform::temp_dir(), installer_file_name(package->kind),
                                   package->bytes);
  if (!file) return fail(file.error());
  const InstallerCommand command =
      installer_command(package->kind, file->string(), settings.install_mode, system_root());
  if (auto started = starter.start(command); !started) {
    // Nobody will run this copy; leave no installer lying in the temp folder.
    std::error_code ignored;
    std::filesystem::remove_all(file->parent_path(), ignored);
    return fail(started.error());
  }
  if (hooks.exit_for_update) hooks.exit_for_update();

  // 6. Still here: the process did not end, so come back as a fresh launcher.
  if (hooks.restart) hooks.restart();
  return {};
}

}  // namespace wexen::update
