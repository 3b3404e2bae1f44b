#include "update/update_install.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>

#include "net/http_status.h"
#include "platform/folders.h"
#include "platform/new_file.h"
#include "update/installer_package.h"
#include "update/installer_version.h"
#include "update/minisign.h"
#include "update/update_check.h"
#include "update/update_http.h"

namespace wexen::update {
namespace {

std::optional<FoundUpdate> take_pending(PendingUpdateSlot& pending) {
  std::lock_guard lock(pending.mutex);
  return std::exchange(pending.update, std::nullopt);
}

// Puts an update back for the next try, unless a check has stored its own
// finding meanwhile.
void put_back_pending(PendingUpdateSlot& pending, FoundUpdate update) {
  std::lock_guard lock(pending.mutex);
  if (!pending.update) pending.update = std::move(update);
}

// The installer's private folder, removed with everything in it when the
// install ends: once the installer has ended, its files serve nobody.
class InstallerFolder {
 public:
  explicit InstallerFolder(std::filesystem::path folder) : folder_(std::move(folder)) {}
  ~InstallerFolder() { remove(); }
  // Before the process ends, which runs no destructor.
  void remove() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  InstallerFolder(const InstallerFolder&) = delete;
  InstallerFolder& operator=(const InstallerFolder&) = delete;

 private:
  std::filesystem::path folder_;
};

// MSI packages are started by the system's msiexec, found under SYSTEMROOT.
std::optional<std::string> system_root() {
  const char* value = std::getenv("SYSTEMROOT");
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace

Status install_app_update(PendingUpdateSlot& pending, const UpdaterSettings& settings,
                          const UpdateHttpOptions& http, InstallerRunner& runner,
                          const UpdateExitHooks& hooks) {
  // 1.-2. The update of the last check, else a fresh check's. After a failed
  //       download or check of the file the next install checks again; only
  //       an installer that ran and failed puts the update back (step 7).
  std::optional<FoundUpdate> update = take_pending(pending);
  if (!update) {
    WEXEN_TRY_STATUS(check_for_update(pending, settings, http));
    update = take_pending(pending);
    if (!update) return fail("No update available");
  }

  // 3. The installer, streamed into a new folder no other account can
  //    change; the folder goes with everything in it when the install ends.
  WEXEN_TRY(made, platform::make_private_folder(platform::temp_dir(), "wexen-update-"));
  InstallerFolder folder(*made);
  const std::filesystem::path download = *made / "download";
  WEXEN_TRY(writer, platform::NewFileWriter::create(download));
  WEXEN_TRY(status, http_get_to(update->url, "application/octet-stream", http,
                                [&writer](std::span<const std::uint8_t> piece) {
                                  return writer->write(piece);
                                }));
  if (*status < 200 || *status > 299) {
    return fail("`Download request failed with status: " + net::status_text(*status) + "`");
  }
  WEXEN_TRY_STATUS(writer->close());

  // 4. Nothing unsigned is ever started.
  WEXEN_TRY_STATUS(verify_update_signature_file(download, update->signature, settings.pubkey));

  // 5. The installer itself, by its kind.
  WEXEN_TRY(package, unpack_installer(download));
  const std::filesystem::path& file = package->file;

  // 6. An older signed installer served under a newer number is refused.
  WEXEN_TRY_STATUS(check_installer_version(package->kind, file, update->version));

  // 7. Run it and wait: the privilege prompt serves only a live caller.
  const InstallerCommand command =
      installer_command(package->kind, file.string(), settings.install_mode, system_root());
  auto end = runner.run(command);
  if (!end || !end->succeeded()) {
    // Closing the prompt or a failing installer leaves the update to try again.
    put_back_pending(pending, *update);
    return fail(end ? installer_failure_text(command, *end) : end.error());
  }

  // 8. Installed: the new launcher takes over and this one ends.
  folder.remove();
  if (hooks.start_updated) {
    if (auto started = hooks.start_updated(); !started) {
      return fail("The update was installed, but the new launcher could not be started: " +
                  started.error() + ". Close this window and start Wexen Store again.");
    }
  }
  if (hooks.exit_for_update) hooks.exit_for_update();

  // 9. Still here: the process did not end, so come back as a fresh launcher.
  if (hooks.restart) hooks.restart();
  return {};
}

}  // namespace wexen::update
