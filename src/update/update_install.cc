#include "update/update_install.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>

#include "net/http_status.h"
#include "platform/folders.h"
#include "platform/new_file.h"
#include "platform/path_text.h"
#include "update/file_digest.h"
#include "update/held_file.h"
#include "update/installer_package.h"
#include "update/installer_version.h"
#include "update/minisign.h"
#include "update/update_check.h"
#include "update/update_http.h"

namespace wexen::update {
namespace {

constexpr std::string_view kAlreadyInstalling =
    "The update is already being installed. Wait until it has finished.";
constexpr std::string_view kChangedAfterCheck =
    "The update installer was changed on disk after it was checked; it was not installed";

// What install took out of the slot, and how many checks had finished then.
struct Taken {
  std::optional<FoundUpdate> update;
  std::uint64_t checks_finished = 0;
};

Taken take_pending(PendingUpdateSlot& pending) {
  std::lock_guard lock(pending.mutex);
  return {std::exchange(pending.update, std::nullopt), pending.checks_finished};
}

// Puts an update back for the next try, unless a check has finished since
// it was taken: the slot then holds that check's judgement, also when it
// is "nothing newer" (the update may have been withdrawn).
void put_back_pending(PendingUpdateSlot& pending, const Taken& taken) {
  std::lock_guard lock(pending.mutex);
  if (pending.checks_finished == taken.checks_finished) pending.update = taken.update;
}

// The installer's private folder, removed with everything in it when the
// install ends: once the installer has ended, its files serve nobody.
class InstallerFolder {
 public:
  explicit InstallerFolder(std::filesystem::path folder) : folder_(std::move(folder)) {}
  ~InstallerFolder() { remove(); }
  // Before the process ends, which runs no destructor.
  void remove() {
    if (folder_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  // An installer that outlives the launcher still reads its files.
  void keep() { folder_.clear(); }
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

// Leaves the way free for an installer that has started on its own.
Status end_for_installer(const UpdateExitHooks& hooks) {
  if (hooks.exit_for_update) hooks.exit_for_update();
  // Still here: the process did not end, so come back as a fresh launcher.
  if (hooks.restart) hooks.restart();
  return {};
}

}  // namespace

Status install_app_update(PendingUpdateSlot& pending, const UpdaterSettings& settings,
                          const UpdateHttpOptions& http, InstallerRunner& runner,
                          const UpdateExitHooks& hooks) {
  // Never two installers at once: a second call while one install runs
  // (for example at its privilege prompt) is refused.
  std::unique_lock installing(pending.installing, std::try_to_lock);
  if (!installing.owns_lock()) return fail(std::string(kAlreadyInstalling));

  // Take the update the last check found, else check now. The slot stays
  // empty while this install runs: after a failed download or signature
  // check the next install checks again; only an installer that ran and
  // failed puts the update back (below).
  Taken taken = take_pending(pending);
  if (!taken.update) {
    WEXEN_TRY_STATUS(check_for_update(pending, settings, http));
    taken = take_pending(pending);
    if (!taken.update) return fail("No update available");
  }
  const FoundUpdate& update = *taken.update;

  // Stream the download into a new folder no other account can change; the
  // folder goes with everything in it when the install ends. Any answer
  // outside 2xx is a failed download.
  WEXEN_TRY(made, platform::make_private_folder(platform::temp_dir(), "wexen-update-"));
  InstallerFolder folder(*made);
  const std::filesystem::path download = *made / "download";
  WEXEN_TRY(writer, platform::NewFileWriter::create(download));
  WEXEN_TRY(status, http_get_to(update.url, "application/octet-stream", http,
                                [&writer](std::span<const std::uint8_t> piece) {
                                  return writer->write(piece);
                                }));
  if (*status < 200 || *status > 299) {
    return fail("`Download request failed with status: " + net::status_text(*status) + "`");
  }
  WEXEN_TRY_STATUS(writer->close());

  // Nothing unsigned is ever started. The player's own programs could
  // change the file at any time, so the bytes are held unchangeable before
  // their signature is checked; from here on every step reads held bytes,
  // and the installer reads the same.
  WEXEN_TRY(named, name_by_kind(download));
  std::optional<HeldFile> held;
  {
    WEXEN_TRY(held_download, HeldFile::hold(*named));
    WEXEN_TRY_STATUS(
        verify_update_signature_file(held_download->path(), update.signature, settings.pubkey));
    held = std::move(*held_download);
  }

  // A download that is an installer, under the name its kind gives it, is
  // started as it is. Anything else (a ZIP archive, or a file whose first
  // bytes changed after it was named) has its installer written out of the
  // verified bytes; that file is held in turn and must still hold exactly
  // what was written.
  WEXEN_TRY(kind, installer_kind_of_file(held->path()));
  if (!*kind || named->filename() != installer_file_name(**kind)) {
    WEXEN_TRY(unpacked, unpack_installer(held->path(), *made));
    held.reset();
    WEXEN_TRY(held_unpacked, HeldFile::hold(unpacked->file));
    WEXEN_TRY(digest, file_digest(held_unpacked->path()));
    if (*digest != unpacked->digest) return fail(std::string(kChangedAfterCheck));
    *kind = unpacked->kind;
    held = std::move(*held_unpacked);
  }
  const InstallerKind installer_kind = **kind;

  // Refuse an older signed installer served under a newer number: the
  // installer must carry the version the manifest announced.
  WEXEN_TRY_STATUS(check_installer_version(installer_kind, held->path(), update.version));

  const InstallerCommand command = installer_command(
      installer_kind, platform::utf8_from_path(held->path()), settings.install_mode, system_root());

  // A Windows installer replaces the running program's files: start it on
  // its own (it keeps the hold and its folder) and end this launcher at once.
  if (installer_kind != InstallerKind::deb) {
    WEXEN_TRY_STATUS(runner.start(command, *held));
    folder.keep();
    return end_for_installer(hooks);
  }

  // The Debian package is installed behind the privilege prompt, which
  // serves only a live caller: run it and wait.
  auto end = runner.run(command);
  if (!end || !end->succeeded()) {
    // Closing the prompt or a failing installer leaves the update to try again.
    put_back_pending(pending, taken);
    return fail(end ? installer_failure_text(command, *end) : end.error());
  }

  // Installed: the new launcher takes over and this one ends.
  folder.remove();
  if (hooks.start_updated) {
    if (auto started = hooks.start_updated(); !started) {
      return fail("The update was installed, but the new launcher could not be started: " +
                  started.error() + ". Close this window and start Wexen Store again.");
    }
  }
  return end_for_installer(hooks);
}

}  // namespace wexen::update
