#include "install/launch_choice.h"

#include <vector>

#include "install/launch_path.h"
#include "install/list_folder.h"
#include "install/path_segments.h"
#include "platform/path_text.h"

namespace wexen::install {
namespace {

// Lower-cases ASCII letters only. For the suffix tests below this matches
// full Unicode lower-casing: no other character lower-cases to one of the
// ASCII letters of ".app", ".exe" or ".console.exe".
std::string ascii_lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

std::optional<std::string> hinted_path(const std::filesystem::path& content,
                                       const std::optional<std::string>& hint) {
  if (!hint) return std::nullopt;
  const auto normalized = normalize_launch_path(*hint);
  if (!normalized) return std::nullopt;
  std::filesystem::path target = content;
  for (std::string_view name : split_path(*normalized, "/")) {
    target /= platform::path_from_utf8(name);
  }
  std::error_code error;
  if (!std::filesystem::exists(target, error)) return std::nullopt;
  return *normalized;
}

std::optional<std::string> automatic_path(const std::filesystem::path& content) {
  std::string relative;  // names of the lone folders walked into, joined by "/"
  std::vector<FolderEntry> listing = list_folder(content);
  while (listing.size() == 1 && listing.front().is_folder &&
         !ascii_lower(listing.front().name).ends_with(".app")) {
    relative += listing.front().name + "/";
    listing = list_folder(listing.front().path);
  }
  for (const FolderEntry& entry : listing) {
    if (entry.is_folder) continue;
    const std::string lower = ascii_lower(entry.name);
    if (lower.ends_with(".exe") && !lower.ends_with(".console.exe")) {
      return relative + entry.name;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> choose_launch_path(const std::filesystem::path& content,
                                              const std::optional<std::string>& hint) {
  if (auto hinted = hinted_path(content, hint)) return hinted;
  return automatic_path(content);
}

}  // namespace wexen::install
