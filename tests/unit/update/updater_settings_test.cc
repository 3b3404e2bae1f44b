#include "update/updater_settings.h"

#include <gtest/gtest.h>

#include "update/minisign.h"

namespace wexen::update {
namespace {

TEST(UpdaterSettings, BuiltFromTheUpdateHost) {
  Settings settings;
  settings.update_host = "updates.test.example";
  const UpdaterSettings updater = builtin_updater_settings(settings);
  EXPECT_EQ(updater.endpoints,
            (std::vector<std::string>{"https://updates.test.example/downloads/store/latest.json"}));
  EXPECT_EQ(updater.install_mode, InstallMode::passive);
  EXPECT_EQ(updater.pubkey, builtin_updater_pubkey());
}

TEST(UpdaterSettings, BuiltinKeyIsBase64OfATwoLinePublicKeyFile) {
  const std::string_view key = builtin_updater_pubkey();
  EXPECT_EQ(key.size(), 152u);
  EXPECT_TRUE(parse_minisign_public_key(key).has_value());
}

}  // namespace
}  // namespace wexen::update
