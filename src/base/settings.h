#pragma once

#include <string>

#include "base/version.h"

namespace wexen {

// The maker's built-in values. Code that uses them takes a Settings by value
// or reference so that tests can pass their own.
struct Settings {
  std::string store_domain = "wexen.example";
  std::string store_host = "store.wexen.example";
  std::string checkout_host = "checkout.payments.example";
  std::string update_host = "updates.wexen.example";
  std::string download_bucket = "wexen-games";
  std::string bucket_domain_suffix = ".amazonaws.com";
  std::string app_id = "example.wexen.store";
  std::string app_scheme = "wexen";
  std::string app_local_host = "wexen.localhost";
  std::string product_name = "Wexen Store";
};

inline const Settings& builtin_settings() {
  static const Settings settings;
  return settings;
}

// Sent with every game download.
inline std::string download_user_agent() {
  return "WexenStore/" + std::string(kAppVersion);
}

}  // namespace wexen
