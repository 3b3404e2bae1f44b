#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "package_fixture.h"
#include "support/file_contents.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace wexen::test::package {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const fs::path kDesktopEntry = "/usr/share/applications/example.wexen.store.desktop";
// Room for the window icon's three sizes: xprop reads only the first bytes
// of a property unless told.
const char* const kIconBytes = "1000000";
const std::vector<fs::path> kInstalledFiles = {
    "/usr/bin/wexen-store",
    kDesktopEntry,
    "/usr/share/icons/hicolor/32x32/apps/example.wexen.store.png",
    "/usr/share/icons/hicolor/128x128/apps/example.wexen.store.png",
    "/usr/share/icons/hicolor/256x256/apps/example.wexen.store.png",
    "/usr/share/metainfo/example.wexen.store.metainfo.xml",
};

// The package installed into this machine, and removed again (purged) when
// the object goes, also when the test fails half way.
class InstalledPackage {
 public:
  explicit InstalledPackage(const fs::path& deb)
      : install_(dpkg({"dpkg", "--install", deb.string()})) {}
  ~InstalledPackage() {
    if (!removed_) remove();
  }

  const e2e::RunResult& install_result() const { return install_; }

  // dpkg --remove, then --purge: the result of each.
  std::pair<e2e::RunResult, e2e::RunResult> remove() {
    removed_ = true;
    auto removal = dpkg({"dpkg", "--remove", kPackage});
    auto purge = dpkg({"dpkg", "--purge", kPackage});
    return {removal, purge};
  }

 private:
  e2e::RunResult install_;
  bool removed_ = false;
};

// An X server of its own on a display number that was free.
class XServer {
 public:
  explicit XServer(const fs::path& log) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    e2e::ChildProcess::Options options;
    options.argv = {"Xvfb",      "-displayfd", std::to_string(fds[1]),
                    "-screen",   "0",          "1280x800x24",
                    "-nolisten", "tcp"};
    options.env = e2e::own_environment();
    options.output = log;
    options.pass_fd = fds[1];
    process_ = std::make_unique<e2e::ChildProcess>(options);
    close(fds[1]);
    std::string number;
    char c = 0;
    // Xvfb writes the display number and a newline once it accepts clients.
    while (read(fds[0], &c, 1) == 1 && c != '\n') number.push_back(c);
    close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }

  const std::string& display() const { return display_; }

 private:
  std::unique_ptr<e2e::ChildProcess> process_;
  std::string display_;
};

// Why this machine cannot take the test ("" when it can).
std::string unavailable_reason() {
  if (geteuid() != 0) return "installing a package needs root";
  for (const char* tool : {"/usr/bin/dpkg", "/usr/bin/Xvfb", "/usr/bin/xdotool", "/usr/bin/xprop",
                           "/usr/bin/unshare", "/usr/sbin/ip"}) {
    if (!fs::exists(tool)) return std::string("needs ") + tool + " (scripts/setup.sh)";
  }
  const std::string status = package_status();
  if (!status.empty() && !status.starts_with("unknown ok not-installed")) {
    return "wexen-store is already on this machine (" + status +
           "); the test leaves it alone rather than replace it";
  }
  for (const fs::path& file : kInstalledFiles) {
    if (fs::exists(file)) return file.string() + " exists already; the test leaves it alone";
  }
  return "";
}

std::string desktop_entry_value(const std::string& text, const std::string& key) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with(key + "=")) return line.substr(key.size() + 1);
  }
  return "";
}

std::vector<std::string> split_words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

TEST(InstalledPackage, InstallsStartsWithItsIconAndRemovesWithoutATrace) {
  ASSERT_TRUE(fs::exists(built_package())) << built_package() << " was not built";
  MachineLock lock;
  if (!lock.held()) {
    GTEST_SKIP() << "the machine-wide lock of this test could not be taken within 4 minutes";
  }
  if (const std::string reason = unavailable_reason(); !reason.empty()) GTEST_SKIP() << reason;

  TempDir dir;
  {
    InstalledPackage installed(built_package());
    ASSERT_EQ(installed.install_result().exit_code, 0) << installed.install_result().output;
    EXPECT_EQ(package_status(), "install ok installed " + std::string(kAppVersion));
    for (const fs::path& file : kInstalledFiles) EXPECT_TRUE(fs::exists(file)) << file;

    // Started the way the application menu starts it, with a home of its own
    // so that nothing of the machine's user is read or written, in a network
    // namespace of its own: the store is unreachable (the offline page
    // follows), no request leaves the machine, and the single-instance key
    // (a socket in the runtime folder of its own) meets no other launcher.
    const std::string entry = read_file(kDesktopEntry);
    const std::vector<std::string> exec = split_words(desktop_entry_value(entry, "Exec"));
    ASSERT_FALSE(exec.empty());
    XServer x(dir / "xvfb.log");
    ASSERT_FALSE(x.display().empty()) << read_file(dir / "xvfb.log");
    const fs::path home = dir / "home";
    const fs::path runtime = dir / "runtime";
    fs::create_directories(home);
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    e2e::ChildProcess::Options options;
    options.argv = {
        "unshare", "--net", "--", "sh", "-c", "/usr/sbin/ip link set lo up && exec \"$@\"", "sh"};
    options.argv.insert(options.argv.end(), exec.begin(), exec.end());
    options.env = {{"PATH", "/usr/bin:/bin"},
                   {"DISPLAY", x.display()},
                   {"HOME", home.string()},
                   {"XDG_CONFIG_HOME", (home / "config").string()},
                   {"XDG_DATA_HOME", (home / "data").string()},
                   {"XDG_CACHE_HOME", (home / "cache").string()},
                   {"XDG_RUNTIME_DIR", runtime.string()},
                   {"LANG", "C.UTF-8"}};
    options.output = dir / "launcher.log";
    auto launcher = std::make_unique<e2e::ChildProcess>(options);

    auto x_tool = [&](const std::vector<std::string>& argv) {
      auto env = e2e::own_environment();
      env["DISPLAY"] = x.display();
      return e2e::run_program(argv, env, 30s);
    };
    std::string window;
    const bool shown = wait_until(
        [&] {
          const auto found =
              x_tool({"xdotool", "search", "--onlyvisible", "--name", "^Wexen Store$"});
          // Lines of window ids only: a window that goes while xdotool looks
          // at it adds an X error message to the output.
          window.clear();
          std::istringstream lines(found.output);
          for (std::string line; window.empty() && std::getline(lines, line);) {
            if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos) {
              window = line;
            }
          }
          return !window.empty() || !launcher->running();
        },
        60s);
    ASSERT_TRUE(shown && !window.empty()) << read_file(dir / "launcher.log");

    // The desktop matches the window to the menu entry by its class, and
    // shows the icon the window carries.
    const std::string wm_class = x_tool({"xprop", "-id", window, "WM_CLASS"}).output;
    const std::string entry_class = desktop_entry_value(entry, "StartupWMClass");
    EXPECT_NE(wm_class.find("\"" + entry_class + "\""), std::string::npos) << wm_class;
    const std::string icon =
        x_tool({"xprop", "-len", kIconBytes, "-id", window, "_NET_WM_ICON"}).output;
    for (const char* size : {"Icon (32 x 32)", "Icon (128 x 128)", "Icon (256 x 256)"}) {
      EXPECT_NE(icon.find(size), std::string::npos) << size << " missing from the window icon";
    }
    // Its data went into the test's home.
    EXPECT_TRUE(wait_until([&] { return fs::exists(home / "data" / "example.wexen.store"); }));
    EXPECT_TRUE(launcher->running()) << read_file(dir / "launcher.log");
    launcher.reset();

    const auto [removal, purge] = installed.remove();
    EXPECT_EQ(removal.exit_code, 0) << removal.output;
    EXPECT_EQ(purge.exit_code, 0) << purge.output;
  }
  // Removed as a player removes it: nothing of the package is left. (After
  // a failure above, InstalledPackage has removed it the same way.)
  const std::string status = package_status();
  EXPECT_TRUE(status.empty() || status.find("not-installed") != std::string::npos) << status;
  for (const fs::path& file : kInstalledFiles) EXPECT_FALSE(fs::exists(file)) << file;
}

}  // namespace
}  // namespace wexen::test::package
