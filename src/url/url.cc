#include "url/url.h"

#include "url/special_schemes.h"

namespace wexen::url {
namespace {

// https://url.spec.whatwg.org/#url-path-serializer
// The URL path serializer.
std::string serialize_path(const std::vector<std::string>& path, bool opaque) {
  if (opaque) return path.empty() ? std::string() : path[0];
  std::string output;
  for (const std::string& segment : path) {
    output.push_back('/');
    output += segment;
  }
  return output;
}

}  // namespace

bool Url::is_special() const {
  return is_special_scheme(scheme_);
}

// https://url.spec.whatwg.org/#concept-url-serializer
// The URL serializer.
std::string Url::href() const {
  // The scheme and ":".
  std::string output = scheme_;
  output += ':';
  // The authority.
  if (host_) {
    output += "//";
    if (has_credentials()) {
      output += username_;
      if (!password_.empty()) {
        output += ':';
        output += password_;
      }
      output += '@';
    }
    output += *host_;
    if (port_) {
      output += ':';
      output += std::to_string(*port_);
    }
  }
  // Without a host, a path whose first segment is empty would read back
  // as an authority ("web+demo:/.//not-a-host/"); "/." keeps it a path.
  if (!host_ && !opaque_path_ && path_.size() > 1 && path_[0].empty()) output += "/.";
  // The path.
  output += serialize_path(path_, opaque_path_);
  // The query after "?".
  if (query_) {
    output += '?';
    output += *query_;
  }
  // The fragment after "#".
  if (fragment_) {
    output += '#';
    output += *fragment_;
  }
  return output;
}

std::string Url::protocol() const {
  std::string output = scheme_;
  output += ':';
  return output;
}

std::string Url::username() const {
  return username_;
}

std::string Url::password() const {
  return password_;
}

std::string Url::host() const {
  if (!host_) return std::string();
  if (!port_) return *host_;
  std::string output = *host_;
  output += ':';
  output += std::to_string(*port_);
  return output;
}

std::string Url::hostname() const {
  return host_.value_or(std::string());
}

std::string Url::port() const {
  return port_ ? std::to_string(*port_) : std::string();
}

std::string Url::pathname() const {
  return serialize_path(path_, opaque_path_);
}

std::string Url::search() const {
  if (!query_ || query_->empty()) return std::string();
  std::string output = "?";
  output += *query_;
  return output;
}

std::string Url::hash() const {
  if (!fragment_ || fragment_->empty()) return std::string();
  std::string output = "#";
  output += *fragment_;
  return output;
}

// https://url.spec.whatwg.org/#concept-url-origin
// The serialization of the URL's origin.
std::string Url::origin() const {
  // "blob:": the origin of the URL in its path, when that is http(s).
  if (scheme_ == "blob") {
    const std::optional<Url> path_url = parse(pathname());
    if (path_url && (path_url->scheme_ == "http" || path_url->scheme_ == "https"))
      return path_url->origin();
    return "null";
  }
  // A tuple origin: scheme, host and port.
  if (scheme_ == "ftp" || scheme_ == "http" || scheme_ == "https" || scheme_ == "ws" ||
      scheme_ == "wss") {
    std::string output = scheme_;
    output += "://";
    output += host_.value_or(std::string());
    if (port_) {
      output += ':';
      output += std::to_string(*port_);
    }
    return output;
  }
  // "file:" and every other scheme: an opaque origin.
  return "null";
}

// https://url.spec.whatwg.org/#concept-url-parser
// The API URL parser (the base is already parsed).
std::optional<Url> parse(std::string_view input, const Url* base) {
  Url url;
  if (!basic_parse(input, base, url)) return std::nullopt;
  return url;
}

}  // namespace wexen::url
