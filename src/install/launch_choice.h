#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace wexen::install {

// The program to start in an unpacked game, relative to `content` (plain
// names joined by "/"): the store's hint when it names something that is
// there, else the first Windows program (".exe", not ".console.exe") of the
// folder reached by descending through lone subfolders (never into a ".app"
// bundle). Nothing when neither finds one.
std::optional<std::string> choose_launch_path(const std::filesystem::path& content,
                                              const std::optional<std::string>& hint);

}  // namespace wexen::install
