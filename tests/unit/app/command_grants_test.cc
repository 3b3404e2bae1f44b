#include "app/command_grants.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace wexen::app {

// Test names show the command rather than the bytes of its entry.
void PrintTo(const CommandPermission& permission, std::ostream* out) {
  *out << permission.command;
}

namespace {

class EveryCommand : public testing::TestWithParam<CommandPermission> {};

TEST_P(EveryCommand, IsGrantedToOwnPagesStoreAndLocalhost) {
  const std::string_view command = GetParam().command;
  for (const Caller& caller :
       {Caller(OwnPage{}), Caller(RemotePage{"https://store.wexen.example/library/"}),
        Caller(RemotePage{"https://store.wexen.example:443/a/b?c#d"}),
        Caller(RemotePage{"http://localhost/"}), Caller(RemotePage{"http://localhost:5173/x"}),
        Caller(RemotePage{"http://127.0.0.1:1/"})}) {
    EXPECT_TRUE(check_call(command, "main", caller)) << command;
  }
}

TEST_P(EveryCommand, IsRefusedOutsideTheMainWindow) {
  const std::string_view command = GetParam().command;
  const auto status = check_call(command, "settings", OwnPage{});
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error(), "Command " + std::string(command) + " not allowed by ACL");
}

TEST_P(EveryCommand, PermissionNamesAreTheHyphenatedCommand) {
  std::string hyphenated(GetParam().command);
  for (char& c : hyphenated) {
    if (c == '_') c = '-';
  }
  EXPECT_EQ(GetParam().allow, "allow-" + hyphenated);
  EXPECT_EQ(GetParam().deny, "deny-" + hyphenated);
}

INSTANTIATE_TEST_SUITE_P(Commands, EveryCommand, testing::ValuesIn(kCommandPermissions),
                         [](const auto& info) { return std::string(info.param.command); });

struct RefusedCase {
  std::string command;
  std::string window;
  Caller caller;
};

void PrintTo(const RefusedCase& c, std::ostream* out) {
  *out << c.command << " in " << c.window << " from "
       << (std::holds_alternative<OwnPage>(c.caller) ? "own page"
                                                     : std::get<RemotePage>(c.caller).address);
}

class Refused : public testing::TestWithParam<RefusedCase> {};

TEST_P(Refused, WithTheCommandsName) {
  const RefusedCase& c = GetParam();
  const auto status = check_call(c.command, c.window, c.caller);
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error(), "Command " + c.command + " not allowed by ACL");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Refused,
    testing::Values(
        // Other addresses of the maker and look-alikes of the store.
        RefusedCase{"installed_games", "main", RemotePage{"http://store.wexen.example/"}},
        RefusedCase{"installed_games", "main", RemotePage{"https://wexen.example/"}},
        RefusedCase{"installed_games", "main", RemotePage{"https://cdn.wexen.example/"}},
        RefusedCase{"installed_games", "main", RemotePage{"https://store.wexen.example:8443/"}},
        RefusedCase{"installed_games", "main", RemotePage{"https://store.wexen.example./"}},
        RefusedCase{"installed_games", "main",
                    RemotePage{"https://store.wexen.example@evil.example/"}},
        RefusedCase{"installed_games", "main",
                    RemotePage{"https://evil.example\\@store.wexen.example/"}},
        RefusedCase{"installed_games", "main",
                    RemotePage{"https://store.wexen.example.evil.example/"}},
        RefusedCase{"install_game", "main", RemotePage{"https://localhost:5173/"}},
        RefusedCase{"install_game", "main", RemotePage{"http://localhost.:5173/"}},
        RefusedCase{"install_game", "main", RemotePage{"http://[::1]:5173/"}},
        RefusedCase{"install_game", "main", RemotePage{"http://127.0.0.2/"}},
        RefusedCase{"install_game", "main", RemotePage{"wexen://localhost/index.html"}},
        RefusedCase{"install_game", "main", RemotePage{"about:blank"}},
        // Addresses that do not parse.
        RefusedCase{"desktop_info", "main", RemotePage{""}},
        RefusedCase{"desktop_info", "main", RemotePage{"store.wexen.example/library"}},
        RefusedCase{"desktop_info", "main", RemotePage{"https://store wexen.example/"}},
        // The shell's own commands, and unknown names.
        RefusedCase{"listen_event", "main", OwnPage{}},
        RefusedCase{"open_url", "main", RemotePage{"https://store.wexen.example/library/"}},
        RefusedCase{"check_app_update|now", "main", OwnPage{}},
        RefusedCase{"Installed_Games", "main", OwnPage{}}, RefusedCase{"", "main", OwnPage{}},
        RefusedCase{"installed_games", "", OwnPage{}},
        RefusedCase{"installed_games", "Main", OwnPage{}}));

TEST(CommandGrants, FollowSettings) {
  Settings settings;
  settings.store_host = "shop.example";
  const CommandGrants grants(settings);
  EXPECT_TRUE(grants.check_call("desktop_info", "main", RemotePage{"https://shop.example/x"}));
  EXPECT_FALSE(
      grants.check_call("desktop_info", "main", RemotePage{"https://store.wexen.example/x"}));
}

}  // namespace
}  // namespace wexen::app
