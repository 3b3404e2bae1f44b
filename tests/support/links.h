#pragma once

#include <filesystem>

namespace wexen::test {

// Makes a symbolic link (a folder link when `folder`), or returns false when
// this system makes none: Wine has no symbolic links, and Windows makes them
// only in developer mode or for an administrator. Tests that need one skip.
bool make_symlink(const std::filesystem::path& target, const std::filesystem::path& link,
                  bool folder = false);

}  // namespace wexen::test
