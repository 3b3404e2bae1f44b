#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/folders.h"
#include "platform/os_error.h"
#include "support/environment.h"

namespace wexen::platform {
namespace {

TEST(OsErrorText, SystemMessageThenCode) {
  EXPECT_EQ(os_error_text(ENOENT), "No such file or directory (os error 2)");
  EXPECT_EQ(os_error_text(std::make_error_code(std::errc::permission_denied)),
            "Permission denied (os error 13)");
}

// Restores an environment variable when the test ends.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      test::set_env(name, value);
    else
      test::unset_env(name);
  }
  ~ScopedEnv() {
    if (old_)
      test::set_env(name_, old_->c_str());
    else
      test::unset_env(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(AppDataDir, XdgDataHomeThenHomeFallback) {
  struct Case {
    const char* xdg;
    const char* home;
    std::string expected;
  } cases[] = {
      {"/data", "/home/p", "/data/example.wexen.store"},
      {nullptr, "/home/p", "/home/p/.local/share/example.wexen.store"},
      {"", "/home/p", "/home/p/.local/share/example.wexen.store"},
      {"relative/dir", "/home/p", "/home/p/.local/share/example.wexen.store"},
  };
  for (const auto& c : cases) {
    ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
    ScopedEnv home("HOME", c.home);
    auto dir = app_data_dir("example.wexen.store");
    ASSERT_TRUE(dir.has_value());
    EXPECT_EQ(dir->string(), c.expected) << (c.xdg ? c.xdg : "(unset)");
  }
}

}  // namespace
}  // namespace wexen::platform
