#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "base/version.h"
#include "support/e2e/child_process.h"

namespace wexen::test::package {

// The package that the fixture test (CMakeLists.txt) built with CPack from
// this build folder; its name carries the project's one version.
inline std::filesystem::path built_package() {
  return std::filesystem::path(WEXEN_DEB_FOLDER) /
         ("wexen-store_" + std::string(kAppVersion) + "_amd64.deb");
}

// Runs a tool to its end in the test's own environment.
inline e2e::RunResult run(const std::vector<std::string>& argv) {
  return e2e::run_program(argv, {}, std::chrono::seconds(120));
}

// One control field of a package file, without its trailing newline.
inline std::string control_field(const std::filesystem::path& deb, const std::string& name) {
  std::string value = run({"dpkg-deb", "--field", deb.string(), name}).output;
  while (!value.empty() && value.back() == '\n') value.pop_back();
  return value;
}

}  // namespace wexen::test::package
