#pragma once

#include <filesystem>
#include <string>

namespace wexen::test {

// A small Debian package made by the real dpkg-deb in `folder` (which the
// test owns): package "wexen-store-test", the given control `version`, one
// file. Returns the package file's bytes.
std::string build_debian_package(const std::filesystem::path& folder, const std::string& version);

}  // namespace wexen::test
