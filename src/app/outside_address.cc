#include "app/outside_address.h"

#include <array>
#include <string_view>

#include "text/ascii.h"
#include "url/percent_encoding.h"

namespace wexen::app {
namespace {

constexpr std::array<std::string_view, 3> kKeptMailFields = {"cc", "subject", "body"};

bool is_kept_mail_field(const std::string& name) {
  for (std::string_view kept : kKeptMailFields) {
    if (name == kept) return true;
  }
  return false;
}

std::string mail_address(const url::Url& url) {
  // The recipients are the path, as the parser left it; the fields follow
  // "?" as name=value pairs joined by "&".
  std::string address = "mailto:" + url.pathname();
  const std::string_view query = url.query() ? std::string_view(*url.query()) : "";
  char separator = '?';
  for (size_t start = 0; start < query.size();) {
    size_t end = query.find('&', start);
    if (end == std::string_view::npos) end = query.size();
    const std::string_view field = query.substr(start, end - start);
    start = end + 1;
    const size_t equals = field.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string name = text::ascii_lowercase(url::percent_decode(field.substr(0, equals)));
    if (!is_kept_mail_field(name)) continue;
    // Encoded anew, so that no "?", "&" or "=" in a value can start a field
    // of its own for a mail program that splits the address differently.
    address += separator + name + "=" +
               url::percent_encode(url::percent_decode(field.substr(equals + 1)),
                                   url::EncodeSet::component);
    separator = '&';
  }
  return address;
}

}  // namespace

std::string outside_address(const url::Url& url) {
  if (url.scheme() == "mailto") return mail_address(url);
  return url.href();
}

}  // namespace wexen::app
