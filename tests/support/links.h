#pragma once

#include <filesystem>

namespace wexen::test {

// Makes a symbolic link (a folder link when `folder`), or returns false when
// this system makes none: Wine has no symbolic links, and Windows makes them
// only in developer mode or for an administrator. Tests that need one skip.
bool make_symlink(const std::filesystem::path& target, const std::filesystem::path& link,
                  bool folder = false);

// Whether this system makes symbolic links for this process (tried once).
bool links_supported();

// Whether the tests run under Wine, whose paths are the host's Unix paths
// and end at its PATH_MAX (4096 bytes), far below what Windows allows.
bool running_under_wine();

}  // namespace wexen::test
