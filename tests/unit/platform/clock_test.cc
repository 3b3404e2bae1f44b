#include "platform/clock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>

namespace wexen::platform {
namespace {

TEST(NowSecs, IsCurrentWallClock) {
  const auto before = static_cast<std::uint64_t>(std::time(nullptr));
  const auto now = now_secs();
  EXPECT_GE(now, before);
  EXPECT_LE(now, before + 2);
}

}  // namespace
}  // namespace wexen::platform
