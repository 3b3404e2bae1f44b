#include "update/windows_installer_version.h"

namespace wexen::update {

// This system has no reader of Windows installers, nor can it run one: an
// installer whose version cannot be checked is never started.
Result<std::string> msi_product_version(const std::filesystem::path&) {
  return fail("The update is a Windows installer, which this system cannot check or install");
}

Result<std::string> exe_product_version(const std::filesystem::path&) {
  return fail("The update is a Windows installer, which this system cannot check or install");
}

}  // namespace wexen::update
