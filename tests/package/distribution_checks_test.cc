#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/store_address.h"
#include "package_fixture.h"
#include "support/file_contents.h"
#include "support/temp_dir.h"

namespace wexen::test::package {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The option names ("--help") of a usage text's option lines, which start
// with two spaces and the option.
std::set<std::string> usage_options(const std::string& usage) {
  std::set<std::string> options;
  std::istringstream lines(usage);
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with("  --")) continue;
    options.insert(line.substr(2, line.find(' ', 2) - 2));
  }
  return options;
}

// The option names a manual page describes: the bold tags (".TP" then
// ".B \-\-name") of its OPTIONS section, with roff's "\-" read as "-".
std::set<std::string> manual_options(const std::string& roff) {
  std::set<std::string> options;
  std::istringstream lines(roff);
  bool in_options = false;
  bool tag_line = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with(".SH")) in_options = line == ".SH OPTIONS";
    if (in_options && tag_line && line.starts_with(".B ")) {
      std::string name = line.substr(3, line.find(' ', 3) - 3);
      for (std::size_t at; (at = name.find("\\-")) != std::string::npos;) name.erase(at, 1);
      options.insert(name);
    }
    tag_line = line == ".TP";
  }
  return options;
}

struct ScreenshotImage {
  std::string url;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The <image> elements of AppStream metadata, as this project writes them.
std::vector<ScreenshotImage> screenshot_images(const std::string& xml) {
  static const std::regex image(
      R"re(<image type="source" width="([0-9]+)" height="([0-9]+)">([^<]+)</image>)re");
  std::vector<ScreenshotImage> images;
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), image); it != std::sregex_iterator();
       ++it) {
    images.push_back({(*it)[3].str(), static_cast<std::uint32_t>(std::stoul((*it)[1].str())),
                      static_cast<std::uint32_t>(std::stoul((*it)[2].str()))});
  }
  return images;
}

// The checks a distribution makes before it takes a package: Debian's own
// package checker, the AppStream validator that software centres rely on,
// and the manual page and changelog of a Debian package.
class DistributionChecks : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(built_package())) << built_package() << " was not built";
    const auto unpacked = run({"dpkg-deb", "--extract", built_package().string(), root_.string()});
    ASSERT_EQ(unpacked.exit_code, 0) << unpacked.output;
  }

  // A gzip-compressed file of the package, uncompressed.
  std::string uncompressed(const std::string& path) {
    const auto result = run({"gzip", "--decompress", "--stdout", (root_ / path).string()});
    EXPECT_EQ(result.exit_code, 0) << result.output;
    return result.output;
  }

  TempDir dir_;
  const fs::path root_ = dir_ / "root";
};

TEST_F(DistributionChecks, LintianFindsNoErrorOrWarning) {
  // Lintian takes its time on a busy machine; its infos do not fail.
  const auto lint = e2e::run_program(
      {"lintian", "--fail-on", "error,warning", built_package().string()}, {}, 280s);
  EXPECT_EQ(lint.exit_code, 0) << lint.output;
}

TEST_F(DistributionChecks, AppStreamMetadataValidatesAloneAndWithThePackagedFiles) {
  const fs::path metainfo = root_ / "usr/share/metainfo/example.wexen.store.metainfo.xml";
  ASSERT_TRUE(fs::is_regular_file(metainfo)) << metainfo;
  // The tree's check also finds the desktop entry the metadata names as its
  // launchable, and the icon.
  const std::vector<std::vector<std::string>> validations = {
      {"appstreamcli", "validate", "--no-net", metainfo.string()},
      {"appstreamcli", "validate-tree", "--no-net", root_.string()},
  };
  for (const auto& argv : validations) {
    SCOPED_TRACE(argv[1]);
    const auto result = run(argv);
    EXPECT_EQ(result.exit_code, 0) << result.output;
  }
}

TEST_F(DistributionChecks, ScreenshotsArePublishedFromTheRepositoryAtTheirStatedSize) {
  // Software centres fetch the pictures from the web site; the site
  // publishes the files of packaging/screenshots under the same names.
  const auto images =
      screenshot_images(read_file(root_ / "usr/share/metainfo/example.wexen.store.metainfo.xml"));
  ASSERT_FALSE(images.empty());
  for (const ScreenshotImage& image : images) {
    SCOPED_TRACE(image.url);
    EXPECT_TRUE(image.url.starts_with("https://wexen.example/screenshots/"));
    const fs::path file = fs::path(WEXEN_SOURCE_DIR) / "packaging/screenshots" /
                          image.url.substr(image.url.rfind('/') + 1);
    ASSERT_TRUE(fs::is_regular_file(file)) << file;
    EXPECT_EQ(png_size(read_file(file)), std::make_pair(image.width, image.height));
  }
}

TEST_F(DistributionChecks, ManualPageDescribesTheOptionsThePackagedProgramTakes) {
  const std::string page = uncompressed("usr/share/man/man1/wexen-store.1.gz");
  const auto help = run({(root_ / "usr/bin/wexen-store").string(), "--help"});
  ASSERT_EQ(help.exit_code, 0) << help.output;
  const auto documented = manual_options(page);
  EXPECT_FALSE(documented.empty()) << page;
  EXPECT_EQ(documented, usage_options(help.output)) << help.output;
  EXPECT_NE(page.find(std::string(".B ") + app::kStoreUrlVariable), std::string::npos)
      << "the store address variable is not described";
}

TEST_F(DistributionChecks, ChangelogsLatestEntryIsThePackagesVersion) {
  // dpkg's own reader: it also warns about an entry it cannot read.
  const fs::path changelog = dir_ / "changelog";
  e2e::write_text(changelog, uncompressed("usr/share/doc/wexen-store/changelog.gz"));
  const auto latest =
      run({"dpkg-parsechangelog", "--file", changelog.string(), "--show-field", "Version"});
  EXPECT_EQ(latest.exit_code, 0) << latest.output;
  EXPECT_EQ(latest.output, std::string(kAppVersion) + "\n");
}

}  // namespace
}  // namespace wexen::test::package
