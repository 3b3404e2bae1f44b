#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "package_fixture.h"
#include "support/file_contents.h"
#include "support/temp_dir.h"

namespace wexen::test::package {
namespace {

namespace fs = std::filesystem;

// What `dpkg-deb --info` shows of the control file: " Name: value" lines.
std::map<std::string, std::string> info_fields(const std::string& info) {
  std::map<std::string, std::string> fields;
  std::istringstream lines(info);
  for (std::string line; std::getline(lines, line);) {
    if (line.size() < 2 || line[0] != ' ' || line[1] == ' ') continue;
    const auto colon = line.find(": ");
    if (colon == std::string::npos) continue;
    const std::string name = line.substr(1, colon - 1);
    if (name.find(' ') != std::string::npos) continue;  // " size N bytes: ..."
    fields[name] = line.substr(colon + 2);
  }
  return fields;
}

struct Entry {
  std::string mode;   // "-rwxr-xr-x", "drwxr-xr-x"
  std::string owner;  // "root/root"
};

// `dpkg-deb --contents`: path (without the leading ".") -> mode and owner.
std::map<std::string, Entry> contents(const fs::path& deb) {
  std::map<std::string, Entry> entries;
  std::istringstream lines(run({"dpkg-deb", "--contents", deb.string()}).output);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string mode, owner, size, date, time, path;
    if (!(words >> mode >> owner >> size >> date >> time >> path)) continue;
    if (path.starts_with(".")) path.erase(0, 1);
    if (path.size() > 1 && path.ends_with("/")) path.pop_back();
    entries[path] = {mode, owner};
  }
  return entries;
}

// "Key=value" lines of the desktop entry's main group.
std::map<std::string, std::string> desktop_keys(const std::string& text) {
  std::map<std::string, std::string> keys;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    const auto equals = line.find('=');
    if (equals != std::string::npos) keys[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return keys;
}

const std::string kIconTheme = "/usr/share/icons/hicolor/";
const std::string kDesktopEntry = "/usr/share/applications/example.wexen.store.desktop";

class DebianPackage : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(built_package())) << built_package() << " was not built";
  }

  // The package's files, unpacked into a temporary folder.
  fs::path unpacked() {
    const fs::path root = dir_ / "root";
    const auto result = run({"dpkg-deb", "--extract", built_package().string(), root.string()});
    EXPECT_EQ(result.exit_code, 0) << result.output;
    return root;
  }

  TempDir dir_;
};

TEST_F(DebianPackage, ControlFieldsNameTheLauncherAndItsVersion) {
  const auto info = run({"dpkg-deb", "--info", built_package().string()});
  ASSERT_EQ(info.exit_code, 0) << info.output;
  const auto fields = info_fields(info.output);
  const std::map<std::string, std::string> expected = {
      {"Package", "wexen-store"},
      {"Version", std::string(kAppVersion)},
      {"Architecture", "amd64"},
      {"Description", "Wexen Store: desktop launcher for the Wexen game store"},
      {"Maintainer", "Wexen Store developers <store@wexen.example>"},
      {"Section", "web"},
      {"Recommends", "xdg-utils, pkexec"},
  };
  for (const auto& [name, value] : expected) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(fields.contains(name)) << info.output;
    EXPECT_EQ(fields.at(name), value);
  }
}

TEST_F(DebianPackage, DependsOnTheLibrariesTheProgramIsLinkedWith) {
  // Worked out from the binary: the window, the web view and every library
  // of the core, by their Debian 12 package names.
  const std::string depends = control_field(built_package(), "Depends");
  std::vector<std::string> names;
  std::istringstream items(depends);
  for (std::string item; std::getline(items, item, ',');) {
    std::istringstream words(item);
    std::string name;
    words >> name;
    names.push_back(name);
  }
  for (const char* library :
       {"libc6", "libstdc++6", "libgtk-3-0", "libgdk-pixbuf-2.0-0", "libwebkit2gtk-4.1-0",
        "libglib2.0-0", "libcurl4", "libssl3", "libzip4", "libsodium23", "libicu72"}) {
    EXPECT_NE(std::find(names.begin(), names.end(), library), names.end())
        << library << " is missing from: " << depends;
  }
}

TEST_F(DebianPackage, HoldsTheProgramItsDescriptionsAndTheIconsOwnedByRoot) {
  const std::map<std::string, std::string> expected_files = {
      {"/usr/bin/wexen-store", "-rwxr-xr-x"},
      {kDesktopEntry, "-rw-r--r--"},
      {kIconTheme + "32x32/apps/example.wexen.store.png", "-rw-r--r--"},
      {kIconTheme + "128x128/apps/example.wexen.store.png", "-rw-r--r--"},
      {kIconTheme + "256x256/apps/example.wexen.store.png", "-rw-r--r--"},
      {"/usr/share/metainfo/example.wexen.store.metainfo.xml", "-rw-r--r--"},
      {"/usr/share/man/man1/wexen-store.1.gz", "-rw-r--r--"},
      {"/usr/share/doc/wexen-store/copyright", "-rw-r--r--"},
      {"/usr/share/doc/wexen-store/changelog.gz", "-rw-r--r--"},
  };
  std::map<std::string, std::string> files;
  for (const auto& [path, entry] : contents(built_package())) {
    SCOPED_TRACE(path);
    EXPECT_EQ(entry.owner, "root/root");
    if (entry.mode.starts_with("d")) {
      EXPECT_EQ(entry.mode, "drwxr-xr-x");
    } else {
      files[path] = entry.mode;
    }
  }
  EXPECT_EQ(files, expected_files);
}

TEST_F(DebianPackage, IconSizesAreTheProductIconsInTheirThemeFolders) {
  const fs::path root = unpacked();
  struct Case {
    const char* theme_size;
    const char* source;
    std::uint32_t pixels;
  };
  for (const Case& c : {Case{"32x32", "32x32.png", 32}, Case{"128x128", "128x128.png", 128},
                        Case{"256x256", "128x128@2x.png", 256}}) {
    SCOPED_TRACE(c.theme_size);
    const std::string installed =
        read_file(root / ("usr/share/icons/hicolor/" + std::string(c.theme_size) + "/apps") /
                  "example.wexen.store.png");
    EXPECT_EQ(installed, read_file(fs::path(WEXEN_SOURCE_DIR) / "icons" / c.source));
    EXPECT_EQ(png_size(installed), std::make_pair(c.pixels, c.pixels));
  }
}

TEST_F(DebianPackage, DesktopEntryIsValidAndStartsThePackagedProgram) {
  const fs::path root = unpacked();
  const fs::path entry = root / kDesktopEntry.substr(1);
  const auto validation = run({"desktop-file-validate", entry.string()});
  EXPECT_EQ(validation.exit_code, 0) << validation.output;
  EXPECT_EQ(validation.output, "");

  auto keys = desktop_keys(read_file(entry));
  const std::map<std::string, std::string> expected = {
      {"Type", "Application"},
      {"Name", "Wexen Store"},
      {"Exec", "/usr/bin/wexen-store"},
      {"Icon", "example.wexen.store"},
      {"Terminal", "false"},
      {"Categories", "Game;"},
      // Matches the window's class, so that the desktop shows the entry's
      // icon and name for the running window.
      {"StartupWMClass", "wexen-store"},
  };
  for (const auto& [key, value] : expected) {
    SCOPED_TRACE(key);
    EXPECT_EQ(keys[key], value);
  }
  const fs::path program = root / keys["Exec"].substr(1);
  EXPECT_TRUE(fs::is_regular_file(program)) << program;
  EXPECT_EQ(fs::status(program).permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
}

}  // namespace
}  // namespace wexen::test::package
