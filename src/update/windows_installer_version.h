#pragma once

#include <filesystem>
#include <string>

#include "base/result.h"

namespace wexen::update {

// The version a Windows installer carries, read by the system's own means:
//   MSI: the ProductVersion of its Property table (msi.dll).
//   EXE: the product version of its version resource.
// Where the system has no reader of these formats, both fail.
Result<std::string> msi_product_version(const std::filesystem::path& file);
Result<std::string> exe_product_version(const std::filesystem::path& file);

}  // namespace wexen::update
