#include "update/installer_package.h"

#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <vector>

#include "platform/new_file.h"
#include "support/host_program.h"
#include "support/temp_dir.h"
#include "support/update/minisign_tool.h"

namespace wexen::update {
namespace {

const std::string kMsi = std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + "msi body";
const std::string kExe = "MZ\x90\x00exe body";
const std::string kDeb = "!<arch>\ndebian-binary   deb body";

std::vector<std::uint8_t> bytes_of(const std::string& text) {
  return {text.begin(), text.end()};
}

// What unpacking left in the installer folder.
struct Unpacked {
  InstallerKind kind;
  std::vector<std::uint8_t> bytes;
  std::filesystem::path file;
};

// Writes `bytes` as the download of a new installer folder and unpacks it.
Result<Unpacked> unpack_installer_bytes(const std::vector<std::uint8_t>& bytes) {
  static test::TempDir root;
  auto folder = platform::make_private_folder(root.path(), "wexen-update-");
  if (!folder) return fail(folder.error());
  const auto download = *folder / "download";
  test::write_file(download, std::string(bytes.begin(), bytes.end()));
  auto package = unpack_installer(download, *folder);
  if (!package) return fail(package.error());
  EXPECT_EQ(package->file, *folder / installer_file_name(package->kind));
  const std::string content = test::read_file(package->file);
  // The digest is of the bytes in the file.
  EXPECT_EQ(package->digest, file_digest(package->file).value());
  return Unpacked{package->kind, bytes_of(content), package->file};
}

struct KindCase {
  std::string name;
  std::string bytes;
  std::optional<InstallerKind> kind;
};

// Test names and failure messages show the case by its name.
void PrintTo(const KindCase& c, std::ostream* out) {
  *out << c.name;
}

class InstallerKindOf : public testing::TestWithParam<KindCase> {};

TEST_P(InstallerKindOf, ReadsTheFirstBytes) {
  EXPECT_EQ(installer_kind_of(bytes_of(GetParam().bytes)), GetParam().kind);
}

INSTANTIATE_TEST_SUITE_P(Cases, InstallerKindOf,
                         testing::Values(KindCase{"Msi", kMsi, InstallerKind::msi},
                                         KindCase{"Exe", kExe, InstallerKind::exe},
                                         KindCase{"ExeMagicAlone", "MZ", InstallerKind::exe},
                                         KindCase{"Deb", kDeb, InstallerKind::deb},
                                         KindCase{"MsiCut", kMsi.substr(0, 7), std::nullopt},
                                         KindCase{"ArWithoutNewline", "!<arch>", std::nullopt},
                                         KindCase{"Zip", "PK\x03\x04rest", std::nullopt},
                                         KindCase{"Text", "#!/bin/sh\n", std::nullopt},
                                         KindCase{"Empty", "", std::nullopt}),
                         [](const testing::TestParamInfo<KindCase>& info) {
                           return info.param.name;
                         });

TEST(UnpackInstaller, PlainInstallersPassThrough) {
  for (const auto& [bytes, kind] :
       {std::pair{kMsi, InstallerKind::msi}, std::pair{kExe, InstallerKind::exe},
        std::pair{kDeb, InstallerKind::deb}}) {
    auto package = unpack_installer_bytes(bytes_of(bytes));
    ASSERT_TRUE(package.has_value()) << package.error();
    EXPECT_EQ(package->kind, kind);
    EXPECT_EQ(package->bytes, bytes_of(bytes));
  }
}

TEST(UnpackInstaller, OtherBytesAreRefused) {
  for (const std::string& bytes : {std::string(), std::string("ELF"), std::string("{}")}) {
    auto package = unpack_installer_bytes(bytes_of(bytes));
    ASSERT_FALSE(package.has_value());
    EXPECT_EQ(package.error(), "invalid updater binary format");
  }
}

// ZIP archives made by Info-ZIP's zip command, as a release script would.
class UnpackZip : public testing::Test {
 protected:
  std::vector<std::uint8_t> zip_of(const std::vector<std::pair<std::string, std::string>>& files) {
    const auto folder = dir_ / ("content-" + std::to_string(count_));
    const auto archive = dir_ / ("archive-" + std::to_string(count_++) + ".zip");
    std::filesystem::create_directories(folder);
    std::vector<std::string> argv = {"sh", "-c", "cd \"$0\" && zip -q -r \"$1\" .",
                                     test::host_path(folder), test::host_path(archive)};
    for (const auto& [name, content] : files) {
      std::filesystem::create_directories((folder / name).parent_path());
      test::write_file(folder / name, content);
    }
    EXPECT_EQ(test::run_program(argv), 0);
    return bytes_of(test::read_file(archive));
  }

  test::TempDir dir_;
  int count_ = 0;
};

TEST_F(UnpackZip, FindsTheInstallerInside) {
  for (const auto& [bytes, kind] :
       {std::pair{kMsi, InstallerKind::msi}, std::pair{kExe, InstallerKind::exe},
        std::pair{kDeb, InstallerKind::deb}}) {
    auto package =
        unpack_installer_bytes(zip_of({{"README.txt", "read me"}, {"setup/installer.bin", bytes}}));
    ASSERT_TRUE(package.has_value()) << package.error();
    EXPECT_EQ(package->kind, kind);
    EXPECT_EQ(package->bytes, bytes_of(bytes));
  }
}

TEST_F(UnpackZip, LargeEntryIsReadWhole) {
  const std::string big = kMsi + std::string(300 * 1024, 'z');
  auto package = unpack_installer_bytes(zip_of({{"app.msi", big}}));
  ASSERT_TRUE(package.has_value()) << package.error();
  EXPECT_EQ(package->bytes, bytes_of(big));
}

TEST_F(UnpackZip, WithoutInstallerIsRefused) {
  auto package = unpack_installer_bytes(zip_of({{"notes.txt", "just text"}}));
  ASSERT_FALSE(package.has_value());
  EXPECT_EQ(package.error(), "invalid updater binary format");
}

TEST_F(UnpackZip, NestedZipIsNotOpened) {
  const std::vector<std::uint8_t> inner = zip_of({{"app.msi", kMsi}});
  auto package =
      unpack_installer_bytes(zip_of({{"inner.zip", std::string(inner.begin(), inner.end())}}));
  ASSERT_FALSE(package.has_value());
  EXPECT_EQ(package.error(), "invalid updater binary format");
}

TEST_F(UnpackZip, BrokenArchiveGivesTheReason) {
  std::vector<std::uint8_t> archive = zip_of({{"app.msi", kMsi}});
  archive.resize(archive.size() - 30);  // the central directory's end is gone
  auto package = unpack_installer_bytes(archive);
  ASSERT_FALSE(package.has_value());
  EXPECT_EQ(package.error(), "The update archive could not be read: Not a zip archive");
}

}  // namespace
}  // namespace wexen::update
