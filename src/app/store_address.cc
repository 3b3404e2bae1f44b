#include "app/store_address.h"

#include <cstdlib>

#include "text/utf8.h"

namespace wexen::app {

std::string default_store_url(const Settings& settings) {
  return "https://" + settings.store_host + "/library/";
}

std::optional<std::string> read_store_url_variable() {
  const char* value = std::getenv(kStoreUrlVariable);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::optional<std::string> usable_store_url_override(const std::optional<std::string>& value) {
  if (!value) return std::nullopt;
  // Well-formed UTF-8 is exactly the text that replacement leaves alone.
  if (text::utf8_with_replacement(*value) != *value) return std::nullopt;
  if (!url::parse(*value)) return std::nullopt;
  return value;
}

std::string resolve_store_url(const Settings& settings, std::optional<std::string> env_value) {
  if (auto usable = usable_store_url_override(env_value)) return std::move(*usable);
  return default_store_url(settings);
}

std::string resolve_store_url(const Settings& settings) {
  return resolve_store_url(settings, read_store_url_variable());
}

bool is_local_dev_url(const url::Url& url) {
  if (url.scheme() != "http") return false;
  const std::string host = url.hostname();
  return host == "localhost" || host == "127.0.0.1";
}

bool allow_local(const std::optional<std::string>& env_value) {
  const auto usable = usable_store_url_override(env_value);
  if (!usable) return false;
  const auto parsed = url::parse(*usable);
  return parsed && is_local_dev_url(*parsed);
}

bool allow_local() {
  return allow_local(read_store_url_variable());
}

}  // namespace wexen::app
