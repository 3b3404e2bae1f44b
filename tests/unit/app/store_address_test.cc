#include "app/store_address.h"
#include "support/environment.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cstdlib>
#include <optional>
#include <string>

namespace wexen::app {
namespace {

const std::string kDefault = "https://store.wexen.example/library/";

struct OverrideCase {
  std::optional<std::string> value;
  std::string store_url;
  bool allow_local;
};

// Shows the case by its text in test listings and failure messages.
void PrintTo(const OverrideCase& c, std::ostream* out) {
  *out << (c.value ? "\"" + *c.value + "\"" : std::string("unset"));
}

class StoreAddress : public testing::TestWithParam<OverrideCase> {};

TEST_P(StoreAddress, ResolvesOverride) {
  const OverrideCase& c = GetParam();
  EXPECT_EQ(resolve_store_url(Settings{}, c.value), c.store_url);
  EXPECT_EQ(allow_local(c.value), c.allow_local);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StoreAddress,
    testing::Values(
        OverrideCase{std::nullopt, kDefault, false},
        // Local development servers, kept exactly as written.
        OverrideCase{"http://localhost:5173/dev/", "http://localhost:5173/dev/", true},
        OverrideCase{"http://127.0.0.1:8080", "http://127.0.0.1:8080", true},
        OverrideCase{"HTTP://LOCALHOST:3000", "HTTP://LOCALHOST:3000", true},
        OverrideCase{"http://user@localhost:3000/", "http://user@localhost:3000/", true},
        OverrideCase{"http://local\thost:3000/", "http://local\thost:3000/", true},
        OverrideCase{" http://localhost/ ", " http://localhost/ ", true},
        // Other spellings of the loopback address are that address.
        OverrideCase{"http://127.1/", "http://127.1/", true},
        OverrideCase{"http://0x7f.1/", "http://0x7f.1/", true},
        OverrideCase{"http://0177.0.0.1/", "http://0177.0.0.1/", true},
        // Absolute, but not a local development address.
        OverrideCase{"http://localhost./", "http://localhost./", false},
        OverrideCase{"http://[::1]:3000/", "http://[::1]:3000/", false},
        OverrideCase{"https://localhost:5173/", "https://localhost:5173/", false},
        OverrideCase{"http://localhost@evil.example/", "http://localhost@evil.example/", false},
        OverrideCase{"http://evil.example\\@localhost/", "http://evil.example\\@localhost/", false},
        OverrideCase{"https://staging.wexen.example/", "https://staging.wexen.example/", false},
        OverrideCase{"mailto:dev@wexen.example", "mailto:dev@wexen.example", false},
        OverrideCase{"file:///srv/store/index.html", "file:///srv/store/index.html", false},
        // Not usable: the default address, silently.
        OverrideCase{"", kDefault, false}, OverrideCase{"not a url", kDefault, false},
        OverrideCase{"/library/", kDefault, false},
        OverrideCase{"localhost:3000", "localhost:3000", false},
        OverrideCase{"http://local host/", kDefault, false},
        OverrideCase{std::string("http://localhost/\xFF"), kDefault, false},
        OverrideCase{std::string("http://localhost/\xED\xA0\x80"), kDefault, false}));

TEST(StoreAddress, DefaultFollowsSettings) {
  Settings settings;
  settings.store_host = "shop.example";
  EXPECT_EQ(resolve_store_url(settings, std::nullopt), "https://shop.example/library/");
}

struct LocalCase {
  std::string url;
  bool local;
};

// Shows the case by its text in test listings and failure messages.
void PrintTo(const LocalCase& c, std::ostream* out) {
  *out << c.url;
}

class LocalDevUrl : public testing::TestWithParam<LocalCase> {};

TEST_P(LocalDevUrl, IsPlainHttpOnLoopbackNames) {
  const auto parsed = url::parse(GetParam().url);
  ASSERT_TRUE(parsed) << GetParam().url;
  EXPECT_EQ(is_local_dev_url(*parsed), GetParam().local) << GetParam().url;
}

INSTANTIATE_TEST_SUITE_P(Cases, LocalDevUrl,
                         testing::Values(LocalCase{"http://localhost/", true},
                                         LocalCase{"http://localhost:1/a?b#c", true},
                                         LocalCase{"http://127.0.0.1:65535/", true},
                                         LocalCase{"http://LocalHost/", true},
                                         LocalCase{"http://127.0.0.2/", false},
                                         LocalCase{"http://localhost.localdomain/", false},
                                         LocalCase{"http://sub.localhost/", false},
                                         LocalCase{"https://localhost/", false},
                                         LocalCase{"ws://localhost/", false}));

// The wrapper reads the variable on every call, nothing cached.
class StoreUrlVariable : public testing::Test {
 protected:
  void SetUp() override {
    if (const char* value = std::getenv(kStoreUrlVariable)) saved_ = value;
  }
  void TearDown() override {
    if (saved_) {
      test::set_env(kStoreUrlVariable, saved_->c_str());
    } else {
      test::unset_env(kStoreUrlVariable);
    }
  }
  std::optional<std::string> saved_;
};

TEST_F(StoreUrlVariable, IsReadAfreshEachCall) {
  test::unset_env(kStoreUrlVariable);
  EXPECT_EQ(resolve_store_url(), kDefault);
  EXPECT_FALSE(allow_local());
  test::set_env(kStoreUrlVariable, "http://localhost:5173/");
  EXPECT_EQ(resolve_store_url(), "http://localhost:5173/");
  EXPECT_TRUE(allow_local());
  test::set_env(kStoreUrlVariable, "");
  EXPECT_EQ(resolve_store_url(), kDefault);
  EXPECT_FALSE(allow_local());
}

}  // namespace
}  // namespace wexen::app
