#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/app/command_world.h"
#include "support/temp_dir.h"

namespace wexen {
namespace {

namespace fs = std::filesystem;
using test::commands::CommandWorld;
using test::commands::library_record;

// library.json edited by hand so that the record stored under "g" names,
// through its gameId or its version, a folder outside "games" that holds a
// program. No command may use that folder.
TEST(EditedRecord, NamesThatBreakTheIdentifierRuleReachNoFolder) {
  struct Case {
    const char* field;
    const char* value;
  };
  // Both lead from data/games to data/outside/1.0.
  const Case cases[] = {{"gameId", "../outside"}, {"version", "../../outside/1.0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    const test::TempDir root;
    CommandWorld world(root / "data");
    const fs::path outside = world.data_dir() / "outside" / "1.0";
    fs::create_directories(outside);
    fs::create_directories(world.install_dir("g"));
    std::ofstream(outside / "run.sh")
        << "#!/bin/sh\necho started > '" << (root / "marker").string() << "'\n";
    fs::permissions(outside / "run.sh", fs::perms::owner_all);
    nlohmann::ordered_json record = library_record(world.data_dir(), "g", "run.sh");
    record[c.field] = c.value;
    // Stored under "g" whatever its gameId says, as the file allows.
    std::ofstream(world.data_dir() / "library.json")
        << nlohmann::ordered_json{{"games", {{"g", record}}}}.dump(2);
    world.app.shared = app::load_library_at(world.data_dir()).value();
    ASSERT_TRUE(world.app.shared->library.games.contains("g"));

    auto launched = world.call("launch_game", {{"gameId", "g"}});
    ASSERT_FALSE(launched.has_value());
    EXPECT_EQ(launched.error(), "The game files are missing");
    auto revealed = world.call("reveal_game", {{"gameId", "g"}});
    ASSERT_FALSE(revealed.has_value());
    EXPECT_EQ(revealed.error(), "The game files are missing");
    EXPECT_TRUE(world.opener->revealed().empty());
    EXPECT_EQ(world.call("installed_games"), nlohmann::ordered_json::array());

    // Uninstalling by its key removes the record and leaves the folder alone.
    EXPECT_EQ(world.call("uninstall_game", {{"gameId", "g"}}), nullptr);
    EXPECT_TRUE(world.library_file()["games"].empty());
    EXPECT_TRUE(fs::exists(outside / "run.sh"));
    EXPECT_FALSE(fs::exists(world.data_dir() / "games" / "g"));
    EXPECT_FALSE(fs::exists(root / "marker"));
  }
}

}  // namespace
}  // namespace wexen
