#include "support/update/debian_package.h"

#include "support/update/minisign_tool.h"

namespace wexen::test {

std::string build_debian_package(const std::filesystem::path& folder, const std::string& version) {
  const auto root = folder / ("package-" + version);
  std::filesystem::create_directories(root / "DEBIAN");
  std::filesystem::create_directories(root / "usr/share/doc/wexen-store-test");
  write_file(root / "DEBIAN/control",
             "Package: wexen-store-test\nVersion: " + version +
                 "\nArchitecture: all\nMaintainer: Wexen <dev@wexen.example>\n"
                 "Description: test package\n");
  write_file(root / "usr/share/doc/wexen-store-test/README", "test\n");
  const auto deb = folder / ("package-" + version + ".deb");
  if (run_program(
          {"dpkg-deb", "--root-owner-group", "-Zgzip", "-b", root.string(), deb.string()}) != 0) {
    return "";
  }
  return read_file(deb);
}

}  // namespace wexen::test
