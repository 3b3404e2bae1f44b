#include "app/command_grants.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "app/call_check.h"
#include "app/command_entry.h"

namespace wexen::app {
namespace {

// The caller as the bridge makes it from the calling page's address.
Caller page(std::string_view address, OwnPagesServed served = OwnPagesServed::app_scheme) {
  return caller_of(address, builtin_settings(), served);
}

class EveryCommand : public testing::TestWithParam<std::string_view> {};

TEST_P(EveryCommand, IsGrantedToOwnPagesStoreAndLocalhost) {
  const CommandGrants grants(builtin_settings());
  const std::string_view command = GetParam();
  for (const char* address :
       {"wexen://localhost/index.html", "https://store.wexen.example/library/",
        "https://store.wexen.example:443/a/b?c#d", "http://localhost/", "http://localhost:5173/x",
        "http://127.0.0.1:1/"}) {
    EXPECT_TRUE(grants.check_call(command, "main", page(address))) << command << " " << address;
  }
}

TEST_P(EveryCommand, IsRefusedOutsideTheMainWindow) {
  const CommandGrants grants(builtin_settings());
  const std::string_view command = GetParam();
  const auto status = grants.check_call(command, "settings", OwnPage{});
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error(), "Command " + std::string(command) + " not allowed by ACL");
}

// The rows of the command table are the commands; the grants come from them.
std::vector<std::string_view> table_commands() {
  std::vector<std::string_view> names;
  for (const CommandEntry& entry : command_table()) names.push_back(entry.name);
  return names;
}

INSTANTIATE_TEST_SUITE_P(Commands, EveryCommand, testing::ValuesIn(table_commands()),
                         [](const auto& info) { return std::string(info.param); });

TEST(CommandGrants, TheTenCommandsOfTheTable) {
  EXPECT_EQ(table_commands(), (std::vector<std::string_view>{
                                  "install_game", "cancel_install", "install_status",
                                  "installed_games", "launch_game", "reveal_game", "uninstall_game",
                                  "desktop_info", "check_app_update", "install_app_update"}));
}

struct RefusedCase {
  std::string command;
  std::string window;
  std::string page_address;
  OwnPagesServed served = OwnPagesServed::app_scheme;
};

void PrintTo(const RefusedCase& c, std::ostream* out) {
  *out << c.command << " in " << c.window << " from " << c.page_address;
}

class Refused : public testing::TestWithParam<RefusedCase> {};

TEST_P(Refused, WithTheCommandsName) {
  const RefusedCase& c = GetParam();
  const CommandGrants grants(builtin_settings());
  const auto status = grants.check_call(c.command, c.window, page(c.page_address, c.served));
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error(), "Command " + c.command + " not allowed by ACL");
}

constexpr auto kLocalHttp = OwnPagesServed::app_scheme_and_local_http;

INSTANTIATE_TEST_SUITE_P(
    Cases, Refused,
    testing::Values(
        // Other addresses of the maker and look-alikes of the store.
        RefusedCase{"installed_games", "main", "http://store.wexen.example/"},
        RefusedCase{"installed_games", "main", "https://wexen.example/"},
        RefusedCase{"installed_games", "main", "https://cdn.wexen.example/"},
        RefusedCase{"installed_games", "main", "https://store.wexen.example:8443/"},
        RefusedCase{"installed_games", "main", "https://store.wexen.example./"},
        RefusedCase{"installed_games", "main", "https://store.wexen.example@evil.example/"},
        RefusedCase{"installed_games", "main", "https://evil.example\\@store.wexen.example/"},
        RefusedCase{"installed_games", "main", "https://store.wexen.example.evil.example/"},
        RefusedCase{"install_game", "main", "https://localhost:5173/"},
        RefusedCase{"install_game", "main", "http://localhost.:5173/"},
        RefusedCase{"install_game", "main", "http://[::1]:5173/"},
        RefusedCase{"install_game", "main", "http://127.0.0.2/"},
        RefusedCase{"install_game", "main", "about:blank"},
        // The plain-http own host is the shell's only where it serves it,
        // and only at its own port.
        RefusedCase{"install_game", "main", "http://wexen.localhost/index.html"},
        RefusedCase{"install_game", "main", "http://wexen.localhost:8080/index.html", kLocalHttp},
        RefusedCase{"install_game", "main", "https://wexen.localhost/index.html", kLocalHttp},
        // Addresses that do not parse.
        RefusedCase{"desktop_info", "main", ""},
        RefusedCase{"desktop_info", "main", "store.wexen.example/library"},
        RefusedCase{"desktop_info", "main", "https://store wexen.example/"},
        // The shell's own commands, and unknown names.
        RefusedCase{"listen_event", "main", "wexen://localhost/index.html"},
        RefusedCase{"open_url", "main", "https://store.wexen.example/library/"},
        RefusedCase{"check_app_update|now", "main", "wexen://localhost/index.html"},
        RefusedCase{"Installed_Games", "main", "wexen://localhost/index.html"},
        RefusedCase{"", "main", "wexen://localhost/index.html"},
        RefusedCase{"installed_games", "", "wexen://localhost/index.html"},
        RefusedCase{"installed_games", "Main", "wexen://localhost/index.html"}));

TEST(CommandGrants, OwnPagesAreWhereTheShellServesThem) {
  const CommandGrants grants(builtin_settings());
  EXPECT_TRUE(grants.check_call("install_game", "main",
                                page("http://wexen.localhost/index.html", kLocalHttp)));
  EXPECT_TRUE(
      grants.check_call("install_game", "main", page("wexen://localhost/index.html", kLocalHttp)));
}

TEST(CommandGrants, FollowSettings) {
  Settings settings;
  settings.store_host = "shop.example";
  const CommandGrants grants(settings);
  EXPECT_TRUE(grants.check_call("desktop_info", "main", page("https://shop.example/x")));
  EXPECT_FALSE(grants.check_call("desktop_info", "main", page("https://store.wexen.example/x")));
}

}  // namespace
}  // namespace wexen::app
