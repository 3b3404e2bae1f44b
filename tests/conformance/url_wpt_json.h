#pragma once

// Reading the Web Platform Tests URL data as a page's script would see it.

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace wexen::test {

// The folder of the URL data files.
inline std::string wpt_url_dir() {
  return std::string(WEXEN_CONFORMANCE_DIR) + "/url";
}

inline int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The value of a "\uXXXX" escape starting at `at`, or -1.
inline int escape_value(std::string_view text, std::size_t at) {
  if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return -1;
  int value = 0;
  for (std::size_t i = at + 2; i < at + 6; ++i) {
    const int digit = hex_digit(text[i]);
    if (digit < 0) return -1;
    value = value * 16 + digit;
  }
  return value;
}

// The data holds a few unpaired surrogate escapes ("a\ud900z"). A page
// passes such a string to the URL constructor as a USVString, which turns
// each unpaired surrogate into U+FFFD; JSON readers for UTF-8 refuse them,
// so the same replacement is made on the escapes before reading.
inline std::string replace_unpaired_surrogate_escapes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] != 'u') {
      // Another escape ("\\", "\""): copied whole so that its second
      // character is never read as the start of an escape.
      out.append(text.substr(i, 2));
      i += 2;
      continue;
    }
    const int value = escape_value(text, i);
    if (value >= 0xD800 && value <= 0xDBFF) {
      const int low = escape_value(text, i + 6);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        out.append(text.substr(i, 12));
        i += 12;
      } else {
        out.append("\\uFFFD");
        i += 6;
      }
      continue;
    }
    if (value >= 0xDC00 && value <= 0xDFFF) {
      out.append("\\uFFFD");
      i += 6;
      continue;
    }
    out.push_back(text[i]);
    ++i;
  }
  return out;
}

// The parsed file, or nothing when it is not there.
inline std::optional<nlohmann::json> read_wpt_url_json(const std::string& name) {
  std::ifstream file(wpt_url_dir() + "/" + name, std::ios::binary);
  if (!file) return std::nullopt;
  std::ostringstream text;
  text << file.rdbuf();
  return nlohmann::json::parse(replace_unpaired_surrogate_escapes(text.str()));
}

// What is wrong with the host that "https://" + host_text + "/x" parsed to,
// against a host-parser case (`output` null = must fail); empty when right.
template <typename ParsedUrl>
std::string host_case_problem(const std::optional<ParsedUrl>& url, const nlohmann::json& output) {
  if (output.is_null()) {
    return url ? " parsed with host \"" + url->hostname() + "\" but must fail" : "";
  }
  const std::string expected = output.get<std::string>();
  if (!url) return " failed but must give \"" + expected + "\"";
  if (url->host() != expected || url->hostname() != expected || url->pathname() != "/x" ||
      url->href() != "https://" + expected + "/x") {
    return " gave \"" + url->href() + "\", want host \"" + expected + "\"";
  }
  return "";
}

}  // namespace wexen::test
