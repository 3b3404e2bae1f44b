#include "install/download_file_name.h"

#include "install/windows_names.h"
#include "platform/file_name_rules.h"
#include "text/utf8.h"

namespace wexen::install {
namespace {

bool is_kept(char32_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_';
}

}  // namespace

std::string download_file_name(std::string_view url_path) {
  // The last segment, after the last "/"; empty when the path ends with "/".
  const std::size_t slash = url_path.rfind('/');
  const std::string_view segment =
      slash == std::string_view::npos ? url_path : url_path.substr(slash + 1);
  // One "_" per character (not per byte) outside the kept set.
  std::string name;
  for (char32_t c : text::decode_utf8(segment)) name += is_kept(c) ? static_cast<char>(c) : '_';
  // Nothing left, a hidden name, or where the file system follows
  // Windows' rules a name it would not store as written ("CON.exe" is the
  // console, "setup." would be written as "setup"): a plain default.
  if (name.empty() || name.front() == '.') return "game";
  if (platform::file_name_rules().windows_names && is_unsafe_windows_name(name)) return "game";
  return name;
}

std::string download_file_name(const url::Url& url) {
  // The path as the parser stored it is the path as written in the address.
  const auto& segments = url.path_segments();
  if (segments.empty()) return download_file_name(std::string_view());
  if (url.has_opaque_path()) return download_file_name(segments.front());
  return download_file_name(segments.back());
}

}  // namespace wexen::install
