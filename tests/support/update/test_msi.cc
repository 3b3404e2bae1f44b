#include "support/update/test_msi.h"

#include "support/host_program.h"
#include "support/update/minisign_tool.h"

namespace wexen::test {

std::string build_test_msi(const std::filesystem::path& folder, const std::string& version) {
  const auto root = folder / ("msi-" + version);
  std::filesystem::create_directories(root);
  std::string source =
      read_file(std::filesystem::path(WEXEN_SOURCE_DIR) / "tests/support/update/test_package.wxs");
  const std::string placeholder = "@VERSION@";
  for (auto at = source.find(placeholder); at != std::string::npos; at = source.find(placeholder)) {
    source.replace(at, placeholder.size(), version);
  }
  write_file(root / "package.wxs", source);
  write_file(root / kTestMsiVersionFile, version);
  const auto msi = root / "package.msi";
  // wixl finds the files a package holds beside its .wxs.
  if (run_program({"wixl", "-o", host_path(msi), host_path(root / "package.wxs")}) != 0) {
    return "";
  }
  return read_file(msi);
}

}  // namespace wexen::test
