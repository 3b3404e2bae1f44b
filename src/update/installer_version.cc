#include "update/installer_version.h"

#include "platform/process.h"
#include "update/windows_installer_version.h"

namespace wexen::update {
namespace {

// A control field is one short line; more is not a version.
constexpr std::size_t kFieldLimitBytes = 4096;

Result<std::string> debian_package_version(const std::filesystem::path& file,
                                           const std::optional<std::string>& search_path) {
  auto run = platform::run_program({"dpkg-deb", {"--field", file.string(), "Version"}, search_path},
                                   kFieldLimitBytes);
  if (!run) return fail("The update package could not be read: " + run.error());
  if (!run->end.succeeded()) {
    const std::string how = run->end.signal != 0
                                ? "signal " + std::to_string(run->end.signal)
                                : "exit status " + std::to_string(run->end.exit_code);
    return fail("The update package could not be read (dpkg-deb " + how + ")");
  }
  std::string version = std::move(run->output);
  while (!version.empty() && (version.back() == '\n' || version.back() == '\r')) version.pop_back();
  return version;
}

Result<std::string> installer_version(InstallerKind kind, const std::filesystem::path& file,
                                      const std::optional<std::string>& search_path) {
  switch (kind) {
    case InstallerKind::deb:
      return debian_package_version(file, search_path);
    case InstallerKind::msi:
      return msi_product_version(file);
    case InstallerKind::exe:
      return exe_product_version(file);
  }
  return fail("invalid updater binary format");
}

}  // namespace

Status check_installer_version(InstallerKind kind, const std::filesystem::path& file,
                               const std::string& announced,
                               const std::optional<std::string>& search_path) {
  WEXEN_TRY(version, installer_version(kind, file, search_path));
  if (*version != announced) {
    return fail("The update package is version " + (version->empty() ? "(none)" : *version) +
                ", not the announced " + announced + "; it was not installed");
  }
  return {};
}

}  // namespace wexen::update
