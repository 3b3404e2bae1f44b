#pragma once

#include <optional>
#include <string>

#include "base/settings.h"
#include "url/url.h"

namespace wexen::app {

// The environment variable that points the launcher at another store,
// typically a local development server.
inline constexpr const char* kStoreUrlVariable = "WEXEN_STORE_URL";

// The store's library page: "https://" + store_host + "/library/".
std::string default_store_url(const Settings& settings);

// The value of WEXEN_STORE_URL, read now (nothing when it is not set).
std::optional<std::string> read_store_url_variable();

// The override exactly as written, when it is valid UTF-8 and parses as an
// absolute URL (any scheme); nothing otherwise.
std::optional<std::string> usable_store_url_override(const std::optional<std::string>& value);

// The store address: a usable override, else the default address.
std::string resolve_store_url(const Settings& settings, std::optional<std::string> env_value);
// The same with WEXEN_STORE_URL read afresh on every call.
std::string resolve_store_url(const Settings& settings = builtin_settings());

// True for plain http on host "localhost" or "127.0.0.1" exactly (port,
// path and query do not matter).
bool is_local_dev_url(const url::Url& url);

// Whether the window lets plain-http local pages load: only when the
// override is usable and is itself a local development address.
bool allow_local(const std::optional<std::string>& env_value);
bool allow_local();

}  // namespace wexen::app
