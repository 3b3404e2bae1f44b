#pragma once

#include <filesystem>
#include <string>

namespace wexen::test {

// The folder, under the 32-bit Program Files, that the test package
// installs into, and the file there that holds its version.
inline constexpr const char* kTestMsiFolder = "Wexen Store Update Test";
inline constexpr const char* kTestMsiVersionFile = "version.txt";

// A small real MSI package made by the host's wixl in `folder` (which the
// test owns) from support/update/test_package.wxs: ProductVersion `version`,
// installing version.txt (holding `version`) into Program Files. Returns the
// package's bytes, or an empty text when wixl failed.
std::string build_test_msi(const std::filesystem::path& folder, const std::string& version);

}  // namespace wexen::test
