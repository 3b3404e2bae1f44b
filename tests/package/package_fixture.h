#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "base/version.h"
#include "support/e2e/child_process.h"
#include "support/wait.h"

namespace wexen::test::package {

using namespace std::chrono_literals;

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

inline const char* const kSystemPath =
    "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin";
inline const char* const kPackage = "wexen-store";

// Runs a dpkg tool with the system's search path (dpkg needs ldconfig and
// friends from the sbin folders). A run that found the package database
// busy (another installation on this machine) is repeated for a while.
inline e2e::RunResult dpkg(const std::vector<std::string>& argv) {
  auto env = e2e::own_environment();
  env["PATH"] = kSystemPath;
  e2e::RunResult result;
  wait_until(
      [&] {
        result = e2e::run_program(argv, env, 120s);
        return result.exit_code == 0 || result.output.find("lock") == std::string::npos;
      },
      120s);
  return result;
}

// "install ok installed 0.1.0", or "" when dpkg has no record of the package.
inline std::string package_status() {
  const auto query = dpkg({"dpkg-query", "--show", "--showformat=${Status} ${Version}", kPackage});
  return query.exit_code == 0 ? query.output : "";
}

// Only one run of this test on the machine at a time (several build folders
// may run their tests at once): they would install and remove the same
// package under each other.
class MachineLock {
 public:
  MachineLock() {
    fd_ = open("/run/lock/wexen-store-package-test.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    held_ = fd_ >= 0 && wait_until([&] { return flock(fd_, LOCK_EX | LOCK_NB) == 0; }, 240s);
  }
  ~MachineLock() {
    if (fd_ >= 0) close(fd_);
  }
  bool held() const { return held_; }

 private:
  int fd_ = -1;
  bool held_ = false;
};

// One control field of a package file, without its trailing newline.
inline std::string control_field(const std::filesystem::path& deb, const std::string& name) {
  std::string value = run({"dpkg-deb", "--field", deb.string(), name}).output;
  while (!value.empty() && value.back() == '\n') value.pop_back();
  return value;
}

// Width and height from a PNG's header chunk.
inline std::pair<std::uint32_t, std::uint32_t> png_size(const std::string& png) {
  auto word = [&](std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
      value = value << 8 | static_cast<unsigned char>(png[at + i]);
    return value;
  };
  if (png.size() < 24 || png.compare(12, 4, "IHDR") != 0) return {0, 0};
  return {word(16), word(20)};
}

}  // namespace wexen::test::package
