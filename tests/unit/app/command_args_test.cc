#include <gtest/gtest.h>

#include "app/command_entry.h"

namespace wexen::app {
namespace {

using nlohmann::json;

// `base` with `changes` merged in.
json with(json base, const json& changes) {
  base.update(changes);
  return base;
}

// Decoding happens before any handler runs; these are the shell's own
// rejections as the page sees them.
TEST(DecodeArgs, RejectsMissingAndMistypedArguments) {
  const CommandEntry* install = find_command("install_game");
  ASSERT_NE(install, nullptr);
  const json valid = {{"gameId", "g"},
                      {"slug", "s"},
                      {"title", "t"},
                      {"version", "1"},
                      {"url", "https://wexen.example/g.zip"}};
  struct Case {
    const char* name;
    json args;
    std::string error;  // empty: accepted
  } cases[] = {
      {"all required", valid, ""},
      {"optional null is absent", with(valid, {{"size", nullptr}, {"launch", nullptr}}), ""},
      {"size zero", with(valid, {{"size", 0}}), ""},
      {"size 2^64-1", with(valid, json::parse(R"({"size": 18446744073709551615})")), ""},
      {"missing gameId", with(valid, {{"gameId", nullptr}}),
       "missing required argument `gameId` of command `install_game`"},
      {"number for text", with(valid, {{"gameId", 7}}),
       "invalid argument `gameId` of command `install_game`: expected a string"},
      {"object for text", with(valid, {{"title", json::object()}}),
       "invalid argument `title` of command `install_game`: expected a string"},
      {"negative size", with(valid, {{"size", -1}}),
       "invalid argument `size` of command `install_game`: expected a non-negative integer"},
      {"fractional size", with(valid, {{"size", 1.5}}),
       "invalid argument `size` of command `install_game`: expected a non-negative integer"},
      {"size beyond 64 bits", with(valid, json::parse(R"({"size": 18446744073709551616})")),
       "invalid argument `size` of command `install_game`: expected a non-negative integer"},
      {"text for size", with(valid, {{"size", "10"}}),
       "invalid argument `size` of command `install_game`: expected a non-negative integer"},
      {"not an object", json::array({1}),
       "invalid arguments of command `install_game`: expected an object"},
  };
  for (const auto& c : cases) {
    auto decoded = decode_args(install->name, install->args, c.args);
    if (c.error.empty()) {
      EXPECT_TRUE(decoded.has_value()) << c.name << ": " << decoded.error();
    } else {
      ASSERT_FALSE(decoded.has_value()) << c.name;
      EXPECT_EQ(decoded.error(), c.error) << c.name;
    }
  }
}

TEST(DecodeArgs, OptionalValuesAndIgnoredKeys) {
  const CommandEntry* status = find_command("install_status");
  ASSERT_NE(status, nullptr);
  auto none = decode_args(status->name, status->args, json());
  ASSERT_TRUE(none.has_value());
  EXPECT_EQ(none->optional_text("gameId"), std::nullopt);
  auto some = decode_args(status->name, status->args, json{{"gameId", "g"}, {"extra", 1}});
  ASSERT_TRUE(some.has_value());
  EXPECT_EQ(some->optional_text("gameId"), "g");
}

TEST(CommandTable, HoldsTheTenCommandsOnce) {
  const char* names[] = {
      "install_game", "cancel_install", "install_status", "installed_games",  "launch_game",
      "reveal_game",  "uninstall_game", "desktop_info",   "check_app_update", "install_app_update"};
  for (const char* name : names) EXPECT_NE(find_command(name), nullptr) << name;
  EXPECT_EQ(find_command("listen_event"), nullptr);
  EXPECT_EQ(find_command("Install_Game"), nullptr);
}

TEST(CallCommand, UnknownNameIsRejectedByName) {
  AppServices app;
  auto answer = call_command(app, "format_disk", json::object());
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error(), "unknown command `format_disk`");
}

}  // namespace
}  // namespace wexen::app
